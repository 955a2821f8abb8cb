// Cost of one panel tick with every gauge of the three modules placed.
#include <benchmark/benchmark.h>

#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_host.h"

namespace {

void BM_TickOfAFullPanel(benchmark::State& state) {
  panelhost::Host host({.modules_dir = PANEL_MODULES_DIR, .root_dir = "."});
  for (std::string_view module : panelhost::kModuleNames) {
    for (panel::GaugeHeader* gauge : host.load_module(module).gauges()) {
      host.place(std::string(module) + "!" + gauge->name);
    }
  }
  double rpm = 0;
  for (auto _ : state) {
    host.sim().set_float(700, rpm);
    rpm = rpm > 2200 ? 0 : rpm + 7;
    host.tick();
  }
}
BENCHMARK(BM_TickOfAFullPanel);

}  // namespace
