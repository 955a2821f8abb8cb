// Cost of one tick of the aircraft model, both engines running, against one
// tick of the full panel it runs behind (every gauge of the three modules
// placed, the same engines running). The model's tick is part of the panel's.
#include <benchmark/benchmark.h>

#include "core/sim_ids.h"
#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_host.h"
#include "host/sim/model/aircraft_model.h"

namespace {

using namespace panelhost;
namespace key = sim::key;
namespace tok = sim::tok;

// Both engines started and at a little above idle, as the start switches,
// fuel panel and quadrant would leave them.
void start_both(SimState& sim, AircraftModel& model, auto&& tick) {
  model.set_panel_power(true);
  for (uint32_t token :
       {tok::lp_cock_left, tok::lp_cock_right, tok::boost_pump_2_left, tok::boost_pump_2_right}) {
    sim.set_float(token, 1);
  }
  sim.set_int32(tok::tank_selector_1, 2);
  sim.set_int32(tok::tank_selector_2, 3);
  for (int i = 0; i < 600; ++i) {
    model.key_event(sim, key::starter_left, 1);
    model.key_event(sim, key::starter_right, 1);
    if (i == 60) {
      sim.set_float(tok::condition_lever_left, 164);
      sim.set_float(tok::condition_lever_right, 164);
    }
    tick();
  }
  model.key_event(sim, key::starter_left, 0);
  model.key_event(sim, key::starter_right, 0);
  sim.set_float(tok::power_lever_left, 3000);
  sim.set_float(tok::power_lever_right, 3000);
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
    benchmark::DoNotOptimize(sim.number(tok::gas_generator_left_pct));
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
