// Cost of one tick of the aircraft model, both engines running, against one
// tick of the full panel it runs behind (every gauge of the three modules
// placed, the same engines running). The model's tick is part of the panel's.
#include <benchmark/benchmark.h>

#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_host.h"
#include "host/sim/model/aircraft_model.h"

namespace {

using namespace panelhost;

// Both engines started and at a little above idle, as the start switches,
// fuel panel and quadrant would leave them.
void start_both(SimState& sim, AircraftModel& model, auto&& tick) {
  model.set_panel_power(true);
  for (uint32_t token : {895u, 896u, 891u, 892u}) sim.set_float(token, 1);
  sim.set_int32(307, 2);
  sim.set_int32(906, 3);
  for (int i = 0; i < 600; ++i) {
    model.key_event(sim, 65932, 1);
    model.key_event(sim, 65938, 1);
    if (i == 60) {
      sim.set_float(130, 164);
      sim.set_float(165, 164);
    }
    tick();
  }
  model.key_event(sim, 65932, 0);
  model.key_event(sim, 65938, 0);
  sim.set_float(128, 3000);
  sim.set_float(163, 3000);
}

void BM_ModelTick(benchmark::State& state) {
  SimState sim;
  AircraftModel model;
  model.prepare(sim);
  start_both(sim, model, [&] { model.advance(sim); });
  if (!model.engine(Side::Left).running || !model.engine(Side::Right).running) {
    state.SkipWithError("engines not running");
  }
  for (auto _ : state) {
    model.advance(sim);
    benchmark::DoNotOptimize(sim.number(624));
  }
}
BENCHMARK(BM_ModelTick);

void BM_FullPanelTickWithTheModel(benchmark::State& state) {
  Host host({.modules_dir = PANEL_MODULES_DIR, .root_dir = "."});
  for (std::string_view module : kModuleNames) {
    for (panel::GaugeHeader* gauge : host.load_module(module).gauges()) {
      host.place(std::string(module) + "!" + gauge->name);
    }
  }
  start_both(host.sim(), host.model(), [&] { host.tick(); });
  for (auto _ : state) host.tick();
}
BENCHMARK(BM_FullPanelTickWithTheModel);

}  // namespace
