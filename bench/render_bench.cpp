// Cost of drawing the whole example panel (all 35 gauges in their windows)
// after a tick, the work of one frame of a live panel.
#include <benchmark/benchmark.h>

#include <fstream>

#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/render/render.h"

namespace {

void BM_RenderExamplePanel(benchmark::State& state) {
  panelhost::Host host({.modules_dir = PANEL_MODULES_DIR, .root_dir = "."});
  std::ifstream in(PANEL_EXAMPLES_DIR "/panel.cfg");
  panelhost::PanelConfig config;
  std::string error;
  if (!panelhost::parse_panel_config(in, config, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  panelhost::place_panel(host, config);
  host.sim().set_float(700, 1850);
  host.tick(18);
  panelhost::BitmapStore bitmaps;
  panelhost::PanelRenderer renderer(bitmaps, &config);
  renderer.render(host);  // loads the bitmaps and lays the panel out once
  double rpm = 0;
  for (auto _ : state) {
    host.sim().set_float(700, rpm);
    rpm = rpm > 2200 ? 0 : rpm + 7;
    host.tick();
    benchmark::DoNotOptimize(renderer.render(host).surface());
  }
}
BENCHMARK(BM_RenderExamplePanel)->Unit(benchmark::kMillisecond);

}  // namespace
