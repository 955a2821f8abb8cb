// The aircraft model allocates nothing per tick: this test binary replaces
// the global allocation functions with counting ones and runs the model
// through a start, at idle, a tank running dry, a fire and its drill and a
// shutdown, alone, and through a start behind a panel holding every gauge.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "counting_allocator.h"
#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_host.h"
#include "host/sim/model/aircraft_model.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::allocations_during;
using paneltest::g_allocations;
using paneltest::g_counting;

TEST(ModelAllocation, TheModelAloneAllocatesNothingPerTick) {
#if defined(PANEL_SANITIZED)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
  SimState sim;
  AircraftModel model;
  model.prepare(sim);
  model.set_panel_power(true);
  sim.set_float(895, 1);
  sim.set_int32(307, 2);
  sim.set_float(891, 1);
  ASSERT_EQ(allocations_during([] { ::operator delete(::operator new(1)); }),
            1);  // the counter sees them
  const long during = allocations_during([&] {
    for (int tick = 0; tick < 1500; ++tick) {
      model.advance(sim);
      if (tick < 600) model.key_event(sim, 65932, 1);  // starter
      if (tick == 60) sim.set_float(130, 164);         // fuel on: light-off
      if (tick == 600) model.key_event(sim, 65932, 0);
      if (tick == 900) sim.set_float(128, 8000);  // power up
      if (tick == 1000) model.set_fault(ModelFault::FuelLeak, Side::Left, true);
      if (tick == 1100) model.set_fuel(Tank::LeftMain, 16);  // the fuel pressure flickers
      if (tick == 1150) model.set_fault(ModelFault::EngineFire, Side::Left, true);
      if (tick == 1200) sim.set_float(130, 0);  // shutdown
      if (tick == 1250) sim.set_float(895, 0);  // LP cock off: the fire goes out
    }
  });
  EXPECT_EQ(during, 0);
  EXPECT_EQ(model.engine(Side::Left).running, false);
  EXPECT_GT(model.engine(Side::Left).ng_pct, 1);                  // ran, and is running down
  EXPECT_FALSE(model.fault(ModelFault::EngineFire, Side::Left));  // put out by the drill
}

TEST(ModelAllocation, AStartOnAFullPanelAllocatesNothingPerTick) {
#if defined(PANEL_SANITIZED)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
  Host host(paneltest::real_modules());
  for (std::string_view module : kModuleNames) {
    for (panel::GaugeHeader* gauge : host.load_module(module).gauges()) {
      host.place(std::string(module) + "!" + gauge->name);
    }
  }
  host.model().set_panel_power(true);
  host.tick(100);
  PlacedGauge& fuel = *host.find_gauge("Vintra Fuel Panel");
  PlacedGauge& starter = *host.find_gauge("Vintra Starter Panel");
  PlacedGauge& quadrant = *host.find_gauge("Vintra Throttle");
  for (auto [x, y] : {std::pair{165, 95}, {165, 30}, {100, 100}}) host.click(fuel, x, y);
  host.click(starter, 10, 60);
  host.click(starter, 50, 20);
  host.tick();
  EXPECT_EQ(allocations_during([&] { host.tick(54); }), 0);
  host.click(quadrant, 360, 131);
  EXPECT_EQ(allocations_during([&] { host.tick(500); }), 0);
  EXPECT_EQ(host.sim().number(131), 1.0);
  host.click(quadrant, 360, 298);  // condition lever to cut-off
  EXPECT_EQ(allocations_during([&] { host.tick(300); }), 0);
  EXPECT_EQ(host.sim().number(131), 0.0);
}

}  // namespace

// The flight's tick (JSBSim over its socket) allocates nothing either, once
// started: its messages are made and read in buffers of its own.
TEST(ModelAllocation, TheFlightAllocatesNothingPerTick) {
#if defined(PANEL_SANITIZED)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
  std::string why;
  std::unique_ptr<FlightDynamics> flight = start_flight(why);
  if (flight == nullptr) GTEST_SKIP() << why;
  SimState sim;
  AircraftModel model;
  model.prepare(sim);
  flight->hold_attitude(5, 10);
  flight->advance(sim, model);  // the first tick gives the tokens their slots
  const long during = allocations_during([&] {
    for (int tick = 0; tick < 200; ++tick) {
      model.advance(sim);
      flight->advance(sim, model);
      if (tick == 100) flight->set_controls(0.5, -0.2, 0.3);
    }
  });
  EXPECT_EQ(during, 0);
  EXPECT_TRUE(flight->flying());
}
