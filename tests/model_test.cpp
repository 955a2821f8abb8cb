// The aircraft model behind the panel: engines, fuel and electrics answering
// the cockpit's tokens and the start switches' events, token holds, faults,
// and the model's settings as script lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/sim_ids.h"
#include "host/panel/panel_host.h"
#include "host/script/script.h"
#include "host/sim/model/aircraft_model.h"
#include "sounds/wave_writer.h"
#include "support.h"

namespace {

using namespace panelhost;

namespace key = sim::key;
namespace tok = sim::tok;

constexpr int kTicksPerSecond = 18;
constexpr double kMaxTorque = 1313;  // lb ft: 550 shp at 2200 RPM

double celsius(double rankine) { return rankine * 0.5555556 - 273.15; }

// The model on a simulator state of its own, the cockpit set by tokens as the
// gauges' key events would set them.
class ModelTest : public ::testing::Test {
 protected:
  ModelTest() { reset(); }

  // A fresh cold aircraft with panel power on.
  void reset(double oat = 15) {
    sim_ = SimState();
    model_ = AircraftModel();
    model_.prepare(sim_);
    model_.set_panel_power(true);
    model_.set_outside_air_temperature(oat);
    tick();
  }

  // `count` ticks; with `starter` the start switch of `side` stands at START
  // (the starter panel sends START every update while it is there).
  void tick(int count = 1, bool starter = false, Side side = Side::Left) {
    for (int i = 0; i < count; ++i) {
      model_.advance(sim_);
      if (starter) model_.key_event(sim_, start_key(side), 1);
    }
  }
  static uint32_t start_key(Side side) {
    return side == Side::Left ? key::starter_left : key::starter_right;
  }
  const EngineState& left() const { return model_.engine(Side::Left); }
  double ng() const { return sim_.number(tok::gas_generator_left_pct); }
  double itt() const { return celsius(sim_.number(tok::itt_left_degR)); }

  // LP cock open, boost pump 1 in the side's own main tank.
  void fuel_on(Side side = Side::Left) {
    const bool l = side == Side::Left;
    sim_.set_float(l ? tok::lp_cock_left : tok::lp_cock_right, 1);
    sim_.set_int32(l ? tok::tank_selector_1 : tok::tank_selector_2, l ? 2 : 3);
  }

  // A start by the book up to light-off: starter to 15 % Ng, then the
  // condition lever to its run detent. Returns the ticks from fuel on to
  // light-off.
  int light_off(Side side = Side::Left) {
    fuel_on(side);
    const uint32_t ng_token =
        side == Side::Left ? tok::gas_generator_left_pct : tok::gas_generator_right_pct;
    while (sim_.number(ng_token) < 15) tick(1, true, side);
    sim_.set_float(side == Side::Left ? tok::condition_lever_left : tok::condition_lever_right,
                   164);
    int ticks = 0;
    while (!model_.engine(side).running && ticks < 20 * kTicksPerSecond) {
      tick(1, true, side);
      ++ticks;
    }
    return ticks;
  }

  // A whole start: light-off, the starter held until `release_ng`, the
  // switch back to OFF, then 20 s. Returns the highest ITT seen.
  double start(Side side = Side::Left, double release_ng = 50) {
    light_off(side);
    const uint32_t itt_token = side == Side::Left ? tok::itt_left_degR : tok::itt_right_degR;
    double peak = 0;
    while (model_.engine(side).ng_pct < release_ng) {
      tick(1, true, side);
      peak = std::max(peak, celsius(sim_.number(itt_token)));
    }
    model_.key_event(sim_, start_key(side), 0);
    for (int i = 0; i < 20 * kTicksPerSecond; ++i) {
      tick();
      peak = std::max(peak, celsius(sim_.number(itt_token)));
    }
    return peak;
  }
  double start_left() { return start(); }

  // The left engine at full power on the propeller's top governor setting.
  void take_off_power() {
    sim_.set_float(tok::prop_lever_left, 12288);
    sim_.set_float(tok::power_lever_left, 16384);
    tick(30 * kTicksPerSecond);
  }

  SimState sim_;
  AircraftModel model_;
};

// The figures a pilot checks on a start and a run-up, each against the range
// its source gives (the sources are named in the model's table of figures).
TEST_F(ModelTest, PilotFigures) {
  const int light_off_ticks = light_off();
  double peak = 0;
  while (left().ng_pct < 50) {
    tick(1, true);
    peak = std::max(peak, itt());
  }
  model_.key_event(sim_, key::starter_left, 0);
  tick(30 * kTicksPerSecond);
  const double idle_ng = ng(), idle_itt = itt(), idle_torque = sim_.number(tok::torque_left_lbft),
               idle_flow = sim_.number(tok::fuel_flow_left_pph),
               idle_rpm = sim_.number(tok::prop_speed_left_rpm);
  sim_.set_float(tok::prop_lever_left, 0);  // the governor's lowest setting
  sim_.set_float(tok::power_lever_left, 12000);
  tick(30 * kTicksPerSecond);
  const double low_governor = sim_.number(tok::prop_speed_left_rpm);
  take_off_power();
  const struct {
    const char* figure;
    double value, low, high;
  } figures[] = {
      {"light-off after fuel on, s [A]", double(light_off_ticks) / kTicksPerSecond, 1, 5},
      {"ITT start peak, degC, far below the 1090 limit [C]", peak, 650, 850},
      {"ground idle Ng, % [C]", idle_ng, 52, 56},
      {"ITT at idle, degC [C]", idle_itt, 480, 685},
      {"idle torque, % of maximum [E]", idle_torque / kMaxTorque * 100, 3, 8},
      {"idle fuel flow, lb/h [G]", idle_flow, 90, 110},
      {"propeller at idle in fine pitch, RPM", idle_rpm, 1000, 1300},
      {"lowest governor setting, RPM [D]", low_governor, 1590, 1610},
      {"take-off propeller, RPM [C] [D]", sim_.number(tok::prop_speed_left_rpm), 2190, 2200.5},
      {"take-off torque, lb ft [G]", sim_.number(tok::torque_left_lbft), 1250, 1320},
      {"take-off fuel flow, lb/h [G]", sim_.number(tok::fuel_flow_left_pph), 310, 350},
      {"take-off ITT, degC, within 790 [C]", itt(), 700, 790},
      {"take-off Ng, % [C]", ng(), 100, 101.6},
  };
  for (const auto& f : figures) {
    EXPECT_GE(f.value, f.low) << f.figure;
    EXPECT_LE(f.value, f.high) << f.figure;
    // The README's table of these figures is this list.
    std::printf("%-52s %8.1f  (%g to %g)\n", f.figure, f.value, f.low, f.high);
  }
}

// The outside air changes what the same levers give: colder air is denser,
// more torque and fuel flow; hotter air less, and a hotter ITT.
TEST_F(ModelTest, OutsideAirChangesTorqueFuelFlowAndItt) {
  struct Reading {
    double torque, flow, itt;
  };
  const auto at = [&](double oat) {
    reset(oat);
    start_left();
    take_off_power();
    return Reading{sim_.number(tok::torque_left_lbft), sim_.number(tok::fuel_flow_left_pph), itt()};
  };
  const Reading standard = at(15), cold = at(-20), hot = at(40);
  // Density at one pressure: 288.15 K over the air's absolute temperature.
  EXPECT_NEAR(cold.torque / standard.torque, 288.15 / 253.15, 0.01);
  EXPECT_NEAR(hot.torque / standard.torque, 288.15 / 313.15, 0.01);
  EXPECT_NEAR(cold.flow / standard.flow, 288.15 / 253.15, 0.01);
  EXPECT_NEAR(hot.flow / standard.flow, 288.15 / 313.15, 0.01);
  EXPECT_GT(cold.torque, 1400);  // a cold day gives an over-torque at full power
  EXPECT_NEAR(hot.itt - standard.itt, 25, 1);
}

TEST_F(ModelTest, NormalStartSettlesAtIdleWithEverySystemOnLine) {
  EXPECT_EQ(sim_.number(tok::panel_power), 1.0);
  EXPECT_EQ(sim_.number(tok::oil_pressure_left), 0);
  EXPECT_EQ(sim_.number(tok::fuel_pressure_left), 0);  // no boost pump yet
  start_left();
  EXPECT_EQ(sim_.number(tok::engine_running_left), 1.0);
  EXPECT_GT(sim_.number(tok::oil_pressure_left), 6000);
  EXPECT_EQ(sim_.number(tok::generator_left), 1.0);
  EXPECT_EQ(sim_.number(tok::fuel_pressure_left), 1.0);
  EXPECT_EQ(sim_.token(tok::ignition_left).bits, 0u);    // igniters off with the switch at OFF
  EXPECT_LT(sim_.number(tok::main_tank_left), 8388608);  // the left tank has fed it
  EXPECT_EQ(sim_.number(tok::main_tank_right), 8388608);
}

TEST_F(ModelTest, StarterAloneSpinsButNeverLightsWithoutFuel) {
  model_.key_event(sim_, key::starter_left, 1);
  tick(1);
  EXPECT_EQ(sim_.token(tok::ignition_left).type, TokenType::Int32);
  EXPECT_EQ(static_cast<int32_t>(sim_.token(tok::ignition_left).bits), 4);
  sim_.set_float(tok::condition_lever_left, 164);  // run detent, but the LP cock is shut
  tick(10 * kTicksPerSecond, true);
  EXPECT_EQ(sim_.number(tok::engine_running_left), 0);
  EXPECT_NEAR(ng(), 22, 1);
  EXPECT_NEAR(itt(), 15, 0.01);
  // Released, the gas generator runs down to rest.
  model_.key_event(sim_, key::starter_left, 0);
  tick(60 * kTicksPerSecond);
  EXPECT_EQ(ng(), 0);
}

// Light-off comes kLightOffDelay (2 s) after fuel and ignition meet a turning
// engine above light-off speed, not at once, and not below that speed.
TEST_F(ModelTest, LightOffComesTwoSecondsAfterFuelAboveLightOffSpeed) {
  EXPECT_EQ(light_off(), 2 * kTicksPerSecond);
  reset();
  // Fuel from the first turn: nothing lights until 12 % Ng, then 2 s later.
  fuel_on();
  sim_.set_float(tok::condition_lever_left, 164);
  int ticks_above = 0;
  while (!left().running) {
    if (left().ng_pct >= 12) ++ticks_above;
    tick(1, true);
    ASSERT_LT(ticks_above, 5 * kTicksPerSecond);
  }
  EXPECT_EQ(ticks_above, 2 * kTicksPerSecond);
}

// A start with the fuel on before the starter turns (the condition lever at
// run, start armed below 4 % Ng): the model's temperature is that of a
// normal start, and the ITT gauge alone runs the hot-start transient, 2.5
// times it, far over 1085 degC, and raises the fire warning itself.
TEST(ModelPanel, EarlyFuelStartIsHotOnTheGaugeNotInTheModel) {
  const auto run = [](bool early) {
    Host host(paneltest::real_modules());
    host.place("Vintra annunciator");
    host.place("Vintra L-ITT");
    host.model().set_panel_power(true);
    host.tick(200);  // the ITT gauge's settling time, the annunciator's hold
    SimState& sim = host.sim();
    sim.set_float(tok::lp_cock_left, 1);
    sim.set_int32(tok::tank_selector_1, 2);
    if (early) sim.set_float(tok::condition_lever_left, 164);
    double model_peak = 0, shown_peak = 0;
    for (int i = 0; i < 40 * kTicksPerSecond; ++i) {
      if (!early && host.model().engine(Side::Left).ng_pct >= 15) {
        sim.set_float(tok::condition_lever_left, 164);
      }
      host.model().key_event(sim, key::starter_left, 1);
      host.tick();
      model_peak = std::max(model_peak, celsius(sim.number(tok::itt_left_degR)));
      shown_peak = std::max(shown_peak, host.find_gauge("Vintra L-ITT")->elements[1].value);
    }
    const bool fire_light =
        (host.find_gauge("Vintra annunciator")->elements[20].element->draw_flags &
         panel::kDrawHidden) != 0;
    return std::tuple{model_peak, shown_peak, fire_light};
  };
  const auto [normal_model, normal_shown, normal_fire] = run(false);
  const auto [early_model, early_shown, early_fire] = run(true);
  EXPECT_NEAR(normal_shown, normal_model, 1);  // no transient on a start by the book
  EXPECT_FALSE(normal_fire);
  EXPECT_LT(early_model, 850);  // the model's own temperature: no surge of its own
  EXPECT_NEAR(early_model, normal_model, 40);
  EXPECT_EQ(early_shown, 1200);  // 2.5 times it, held at the gauge's 1200
  EXPECT_TRUE(early_fire);
}

// The bus powers the standby attitude indicator (its OFF flag goes), and
// the speed card reads the weight the model gives, the empty weight and the
// fuel, at the clock's second 59.
TEST(ModelPanel, StandbyIndicatorAndSpeedCardRunOnTheModel) {
  Host host(paneltest::real_modules());
  host.place("QMRT_KX4_STBY_AI");
  host.tick(2);
  const auto off_flag = [&] { return host.find_gauge("QMRT_KX4_STBY_AI")->elements[3].value; };
  EXPECT_EQ(off_flag(), 1.0);
  host.model().set_panel_power(true);
  host.tick(2);
  EXPECT_EQ(off_flag(), -1.0);
  host.model().set_fuel(Tank::LeftMain, 400);
  host.model().set_fuel(Tank::RightMain, 400);
  PlacedGauge& card = host.place("Speed Card");
  host.tick(60 * kTicksPerSecond);
  const double weight = 3330 + 800 * 0.45359237;  // 3692.9 kg
  EXPECT_EQ(host.tooltips(card), std::vector<std::string>{"Total Weight: 3692 kg"});
  EXPECT_NEAR(card.elements[11].value, 0.01 * weight + 30, 1e-9);  // stall, flaps up
  EXPECT_EQ(std::string(card.elements[11].element->text), "66.9");
}

// The starter released below self-sustaining speed (45 % Ng): below 30 %
// the engine runs down, from 30 % it hangs, Ng stalled and the ITT climbing;
// from 45 % it accelerates to idle on its own and the generator comes on
// line as the switch leaves START.
TEST_F(ModelTest, StarterReleasedEarlyHangsOrRunsDown) {
  const struct {
    double release_ng;
    const char* outcome;
  } cases[] = {{25, "runs down"}, {35, "hangs"}, {47, "idles"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    reset();
    light_off();
    while (left().ng_pct < c.release_ng) tick(1, true);
    model_.key_event(sim_, key::starter_left, 0);
    tick();
    const double ng_then = ng(), itt_then = itt();
    tick(10 * kTicksPerSecond);
    if (c.release_ng < 30) {
      EXPECT_LT(ng(), ng_then - 10);
      EXPECT_EQ(sim_.number(tok::generator_left), 0);
    } else if (c.release_ng < 45) {
      EXPECT_NEAR(ng(), ng_then, 0.01);  // stalled
      EXPECT_GT(itt(), itt_then + 80);   // and getting hotter
      EXPECT_GT(sim_.number(tok::fuel_flow_left_pph), 85);
      EXPECT_EQ(sim_.number(tok::generator_left), 0);
    } else {
      EXPECT_NEAR(ng(), 54, 0.5);
      EXPECT_EQ(sim_.number(tok::generator_left), 1.0);
    }
    EXPECT_EQ(sim_.number(tok::engine_running_left), 1.0);  // until the pilot cuts the fuel
  }
}

// The generator comes on line when the switch leaves START with the engine
// self-sustaining, not before; its power then helps the other engine's
// starter: the second start is quicker.
TEST_F(ModelTest, GeneratorOnLineAsTheSwitchLeavesStartAndAssistsTheSecondStart) {
  light_off();
  while (left().ng_pct < 53.9) tick(1, true);
  tick(5 * kTicksPerSecond, true);  // still at START, idling
  EXPECT_EQ(sim_.number(tok::generator_left), 0);
  model_.key_event(sim_, key::starter_left, 0);
  tick();
  EXPECT_EQ(sim_.number(tok::generator_left), 1.0);

  // Seconds from START to self-sustaining speed, first start and second.
  const auto to_self_sustaining = [&](Side side) {
    fuel_on(side);
    sim_.set_float(side == Side::Left ? tok::condition_lever_left : tok::condition_lever_right,
                   164);
    int ticks = 0;
    while (model_.engine(side).ng_pct < 45) {
      tick(1, true, side);
      ++ticks;
    }
    return double(ticks) / kTicksPerSecond;
  };
  const double second = to_self_sustaining(Side::Right);
  reset();
  const double first = to_self_sustaining(Side::Left);
  EXPECT_LT(second, first - 2);
  EXPECT_LT(first, 25);
}

// Starter duty: 40 s from cold, then 60 s at rest to cool; past its limit
// the starter burns out (the fault `starter`) and turns no more until it is
// repaired.
TEST_F(ModelTest, StarterDutyLimits) {
  const struct {
    std::vector<std::pair<int, int>> cycles;  // seconds on, then off
    bool burns_out;
  } cases[] = {
      {{{40, 60}, {40, 60}, {40, 0}}, false},
      {{{41, 0}}, true},
      {{{40, 30}, {25, 0}}, true},  // cooled only half: 20 s of heat left
      {{{40, 30}, {19, 0}}, false},
  };
  for (const auto& c : cases) {
    reset();
    for (auto [on, off] : c.cycles) {
      tick(on * kTicksPerSecond, true);
      model_.key_event(sim_, key::starter_left, 0);
      tick(off * kTicksPerSecond);
    }
    EXPECT_EQ(model_.fault(ModelFault::StarterFailed, Side::Left), c.burns_out)
        << c.cycles.size() << " cycles, first " << c.cycles[0].first << " s";
  }
  // To the tick: 40 s turning (720 ticks) is within the limit, one more is
  // not; 60 s at rest (1080 ticks) cools it from the limit to cold.
  for (const auto& [turning, resting, again, burns_out] : {std::tuple{720, 0, 0, false},
                                                           {721, 0, 0, true},
                                                           {720, 1080, 720, false},
                                                           {720, 1079, 720, true}}) {
    // The switch held at START sends its event before every tick.
    reset();
    model_.key_event(sim_, key::starter_left, 1);
    tick(turning, true);
    model_.key_event(sim_, key::starter_left, 0);
    tick(resting);
    model_.key_event(sim_, key::starter_left, 1);
    tick(again, true);
    EXPECT_EQ(model_.fault(ModelFault::StarterFailed, Side::Left), burns_out)
        << turning << " ticks turning, " << resting << " at rest, " << again << " turning";
  }
  // The burnt-out starter: START gives ignition, no turning.
  reset();
  tick(41 * kTicksPerSecond, true);
  model_.key_event(sim_, key::starter_left, 0);
  tick(90 * kTicksPerSecond);
  tick(5 * kTicksPerSecond, true);
  EXPECT_EQ(sim_.number(tok::start_condition_a_left), 0);
  EXPECT_EQ(static_cast<int32_t>(sim_.token(tok::ignition_left).bits), 4);
  EXPECT_LT(ng(), 1);
  model_.set_fault(ModelFault::StarterFailed, Side::Left, false);
  tick(5 * kTicksPerSecond, true);
  EXPECT_GT(ng(), 15);
}

// A fire burns on whatever the levers do until fuel is shut off at the
// engine, condition lever at cut-off and LP cock off: then it goes out 10 s
// later and the ITT falls with the engine.
TEST_F(ModelTest, FireGoesOutOnlyToTheDrill) {
  start_left();
  model_.set_fault(ModelFault::EngineFire, Side::Left, true);
  tick(5 * kTicksPerSecond);
  EXPECT_GT(itt(), 1085);
  sim_.set_float(tok::condition_lever_left, 0);  // half the drill
  tick(30 * kTicksPerSecond);
  EXPECT_TRUE(model_.fault(ModelFault::EngineFire, Side::Left));
  EXPECT_GT(itt(), 1150);
  EXPECT_EQ(sim_.number(tok::engine_running_left), 0);
  sim_.set_float(tok::lp_cock_left, 0);
  tick(10 * kTicksPerSecond - 1);
  EXPECT_TRUE(model_.fault(ModelFault::EngineFire, Side::Left));
  tick();
  EXPECT_FALSE(model_.fault(ModelFault::EngineFire, Side::Left));
  tick(30 * kTicksPerSecond);
  EXPECT_LT(itt(), 100);
  EXPECT_LT(ng(), 5);
}

// Shutdown by either fuel control: the engine stops burning, Ng and ITT run
// down, the generator drops off and the oil pressure goes.
TEST_F(ModelTest, ShutdownByConditionLeverOrLpCock) {
  for (const uint32_t control : {tok::condition_lever_left, tok::lp_cock_left}) {
    SCOPED_TRACE(control);
    reset();
    start_left();
    ASSERT_EQ(sim_.number(tok::engine_running_left), 1.0);
    sim_.set_float(control, 0);
    tick(5 * kTicksPerSecond);
    EXPECT_EQ(sim_.number(tok::engine_running_left), 0);
    EXPECT_LT(ng(), 40);
    EXPECT_LT(itt(), 300);
    EXPECT_EQ(sim_.number(tok::generator_left), 0);
    tick(60 * kTicksPerSecond);
    EXPECT_EQ(ng(), 0);
    EXPECT_EQ(sim_.number(tok::prop_speed_left_rpm), 0);
    EXPECT_LT(sim_.number(tok::oil_pressure_left), 6000);
  }
}

// Each engine draws from the tank its selector names, and only with a pump
// delivering: a start needs boost pressure from either pump; selector off
// feeds nothing, whatever pump 2 does.
TEST_F(ModelTest, StartsNeedABoostPumpOfTheSelectedTank) {
  const struct {
    int32_t selector;
    bool pump_2_on, pump_1_failed, pump_2_failed;
    bool starts;
  } cases[] = {
      {2, false, false, false, true},  // pump 1 alone
      {2, true, true, false, true},    // pump 2 alone
      {2, true, false, false, true},   // both
      {0, true, false, false, false},  // selector off: nothing, pump 2 or not
      {2, false, true, false, false},  // pump 1 failed, pump 2 off
      {2, true, true, true, false},    // both failed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "selector " << c.selector << " pump 2 " << c.pump_2_on
                                    << " failed " << c.pump_1_failed << c.pump_2_failed);
    reset();
    model_.set_fault(ModelFault::BoostPump1Failed, Side::Left, c.pump_1_failed);
    model_.set_fault(ModelFault::BoostPump2Failed, Side::Left, c.pump_2_failed);
    sim_.set_float(tok::boost_pump_2_left, c.pump_2_on ? 1 : 0);
    sim_.set_float(tok::lp_cock_left, 1);
    sim_.set_int32(tok::tank_selector_1, c.selector);
    tick(3 * kTicksPerSecond, true);
    sim_.set_float(tok::condition_lever_left, 164);
    tick(20 * kTicksPerSecond, true);
    EXPECT_EQ(sim_.number(tok::fuel_pressure_left), c.starts ? 1.0 : 0.0);
    EXPECT_EQ(sim_.number(tok::engine_running_left), c.starts ? 1.0 : 0.0);
    EXPECT_EQ(model_.fuel(Tank::LeftMain) < AircraftModel::capacity(Tank::LeftMain), c.starts);
    EXPECT_EQ(model_.fuel(Tank::RightMain), AircraftModel::capacity(Tank::RightMain));
  }
}

// Without boost pressure a running engine above 40 % Ng keeps running on its
// engine-driven pump, from the tank its selector names; below 40 % (a hung
// start) it flames out.
TEST_F(ModelTest, EngineDrivenPumpAboveFortyPercent) {
  start_left();
  sim_.set_int32(tok::tank_selector_1, 3);
  model_.set_fault(ModelFault::BoostPumpStuck, Side::Left, true);
  const double left_tank = model_.fuel(Tank::LeftMain), right_tank = model_.fuel(Tank::RightMain);
  tick(60 * kTicksPerSecond);
  EXPECT_EQ(sim_.number(tok::fuel_pressure_left), 0);  // FUEL LO PRESS
  EXPECT_EQ(sim_.number(tok::engine_running_left), 1.0);
  EXPECT_EQ(model_.fuel(Tank::LeftMain), left_tank);
  EXPECT_NEAR(right_tank - model_.fuel(Tank::RightMain), 100.0 / 60, 0.05);

  reset();
  light_off();
  while (left().ng_pct < 35) tick(1, true);
  model_.key_event(sim_, key::starter_left, 0);
  tick(kTicksPerSecond);
  ASSERT_EQ(sim_.number(tok::engine_running_left), 1.0);  // hung
  model_.set_fault(ModelFault::BoostPumpStuck, Side::Left, true);
  tick(kTicksPerSecond + 1);
  EXPECT_EQ(sim_.number(tok::engine_running_left), 0);
}

// A tank runs dry: in its last 4 lb above the unusable 12 lb the fuel
// pressure flickers, more and more, then the engine starves and flames out;
// the unusable fuel stays in the tank.
TEST_F(ModelTest, TankRunsDryFlickeringFirst) {
  start_left();
  model_.set_fuel(Tank::LeftMain, 12 + 4.2);
  int low = 0, flicks = 0, ticks = 0;
  double last = 1;
  while (sim_.number(tok::engine_running_left) == 1.0 && ticks < 600 * kTicksPerSecond) {
    tick();
    ++ticks;
    const double pressure = sim_.number(tok::fuel_pressure_left);
    low += pressure == 0 ? 1 : 0;
    flicks += pressure == 0 && last == 1 ? 1 : 0;
    last = pressure;
  }
  EXPECT_EQ(sim_.number(tok::engine_running_left), 0);
  EXPECT_GT(flicks, 20);        // came and went, many times
  EXPECT_LT(low, ticks * 0.7);  // and not all the time
  EXPECT_NEAR(model_.fuel(Tank::LeftMain), 12, 0.01);
  EXPECT_EQ(sim_.number(tok::fuel_pressure_left), 0);
  EXPECT_EQ(model_.fuel(Tank::RightMain), AircraftModel::capacity(Tank::RightMain));
}

TEST_F(ModelTest, PowerAndPropellerLevers) {
  start_left();
  take_off_power();
  EXPECT_NEAR(ng(), 101, 0.5);
  EXPECT_NEAR(sim_.number(tok::prop_speed_left_rpm), 2200, 1);  // governing
  EXPECT_GT(sim_.number(tok::prop_blade_left_rad), 0.5);        // coarse pitch
  // Feathered: the propeller slows and takes little power.
  sim_.set_float(tok::prop_lever_left, -4096);
  tick(15 * kTicksPerSecond);
  EXPECT_LT(sim_.number(tok::prop_speed_left_rpm), 900);
  EXPECT_NEAR(sim_.number(tok::prop_blade_left_rad), 1.5, 0.01);
  // Reverse: blades below flat pitch (the BETA light's 0.01745), power up.
  sim_.set_float(tok::prop_lever_left, 12288);
  sim_.set_float(tok::power_lever_left, -4920);
  tick(15 * kTicksPerSecond);
  EXPECT_LT(sim_.number(tok::prop_blade_left_rad), 0.01745);
  EXPECT_TRUE(left().reverse);
  EXPECT_GT(ng(), 80);
  EXPECT_GT(left().shaft_power_shp, 250);  // what a flight model takes as thrust
}

// Values that are no lever position or tank code at all (as a script may
// set) leave the engine where it was and do not stay in its state. (A tank
// code that names no tank feeds nothing, as code 0 does: the right engine,
// running on the left tank, starves.)
TEST_F(ModelTest, ValuesThatAreNoPositionDoNotSpoilTheEngine) {
  start_left();
  for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
    SCOPED_TRACE(bad);
    sim_.set_float(tok::power_lever_left, bad);
    sim_.set_float(tok::prop_lever_left, bad);
    sim_.set_float(tok::tank_selector_2, bad);
    model_.set_outside_air_temperature(bad);
    tick(kTicksPerSecond / 2);
    for (const uint32_t token : AircraftModel::output_tokens()) {
      EXPECT_TRUE(std::isfinite(sim_.number(token))) << token;
    }
  }
  sim_.set_float(tok::power_lever_left, 0);
  sim_.set_float(tok::prop_lever_left, 12288);
  sim_.set_int32(tok::tank_selector_1, 2);
  model_.set_outside_air_temperature(15);
  tick(30 * kTicksPerSecond);
  EXPECT_NEAR(ng(), 54, 0.5);
  EXPECT_NEAR(itt(), 535, 15);
}

TEST_F(ModelTest, SelectorsCrossfeedAndTransfer) {
  start_left();
  const double left = sim_.number(tok::main_tank_left), right = sim_.number(tok::main_tank_right);
  sim_.set_int32(tok::tank_selector_1, 3);
  tick(60 * kTicksPerSecond);
  EXPECT_EQ(sim_.number(tok::main_tank_left), left);
  // 100 lb/h for a minute, in tank units.
  EXPECT_NEAR(right - sim_.number(tok::main_tank_right), 100.0 / 60 * 9274.3, 200);
  EXPECT_EQ(sim_.number(tok::engine_running_left), 1.0);
  // Transfer: the selector on external tank 1, whose level reads percent.
  constexpr std::string_view kExternal1 = "(A:FUEL TANK EXTERNAL1 LEVEL,percent)";
  model_.set_fuel(Tank::LeftExternal, 110);
  sim_.set_int32(tok::tank_selector_1, 9);
  tick(60 * kTicksPerSecond);
  EXPECT_NEAR(model_.fuel(Tank::LeftExternal), 110 - 100.0 / 60, 0.05);
  EXPECT_NEAR(sim_.calculator(kExternal1), model_.fuel(Tank::LeftExternal) / 220 * 100, 1e-9);
  EXPECT_EQ(sim_.number(tok::main_tank_left), left);
}

TEST_F(ModelTest, Faults) {
  start_left();
  // A failed generator.
  model_.set_fault(ModelFault::GeneratorFailed, Side::Left, true);
  tick();
  EXPECT_EQ(sim_.number(tok::generator_left), 0);
  // A leak drains the tank at 1.5 lb/s.
  model_.set_fault(ModelFault::FuelLeak, Side::Left, true);
  const double before = model_.fuel(Tank::LeftMain);
  tick(10 * kTicksPerSecond);
  EXPECT_NEAR(before - model_.fuel(Tank::LeftMain), 15 + 100.0 * 10 / 3600, 0.01);
  model_.clear_faults();
  tick(2);
  EXPECT_EQ(sim_.number(tok::fuel_pressure_left), 1.0);
  EXPECT_EQ(sim_.number(tok::generator_left), 1.0);
}

// The bus powers the standby attitude indicator (token 136, valid from 100)
// and the total weight is the empty weight and the fuel, going down as it
// burns.
TEST_F(ModelTest, StandbySupplyAndTotalWeight) {
  constexpr std::string_view kWeight = "(A:Total Weight,kg)";
  EXPECT_EQ(sim_.number(tok::standby_power), 100);
  const double full = 3330 + 2 * AircraftModel::capacity(Tank::LeftMain) * 0.45359237;
  EXPECT_NEAR(sim_.calculator(kWeight), full, 1e-9);
  EXPECT_NEAR(full, 4150.5, 0.1);
  start_left();
  tick(60 * kTicksPerSecond);
  EXPECT_NEAR(sim_.calculator(kWeight), model_.total_weight_kg(), 1e-9);
  EXPECT_LT(sim_.calculator(kWeight), full - 0.5);
  model_.set_panel_power(false);
  tick();
  EXPECT_EQ(sim_.number(tok::standby_power), 0);
}

// A token written from outside stays where it was put until released; the
// same for the external tank levels, which are calculator expressions.
TEST_F(ModelTest, HeldTokensStayUntilReleased) {
  constexpr std::string_view kExternal1 = "(A:FUEL TANK EXTERNAL1 LEVEL,percent)";
  sim_.set_calculator(kExternal1, 80);
  tick(20);
  EXPECT_EQ(sim_.calculator(kExternal1), 80);
  // An explicit hold keeps even the value the model would write itself.
  model_.hold(tok::torque_left_lbft);
  start_left();
  EXPECT_EQ(sim_.number(tok::torque_left_lbft), 0);
  sim_.set_float(tok::gas_generator_left_pct, 30);
  tick(20);
  EXPECT_EQ(sim_.number(tok::gas_generator_left_pct), 30);
  EXPECT_TRUE(model_.held(tok::gas_generator_left_pct));
  model_.release(tok::gas_generator_left_pct);
  tick();
  EXPECT_NEAR(ng(), 54, 0.5);
  model_.release_all();
  tick();
  EXPECT_GT(sim_.number(tok::torque_left_lbft), 50);
  EXPECT_EQ(sim_.calculator(kExternal1), 0);  // the external tank is empty
  EXPECT_FALSE(model_.held(tok::torque_left_lbft));
}

TEST_F(ModelTest, SameInputsGiveTheSameTokens) {
  start_left();
  std::vector<uint64_t> first;
  for (const uint32_t token : AircraftModel::output_tokens())
    first.push_back(sim_.token(token).bits);
  reset();
  start_left();
  std::size_t i = 0;
  for (const uint32_t token : AircraftModel::output_tokens()) {
    EXPECT_EQ(sim_.token(token).bits, first[i++]) << token;
  }
}

// ---- Through the host and its scripts ----------------------------------------

struct ScriptRun {
  int status;
  std::string trace, errors;
};

ScriptRun run_script(Host& host, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream trace, errors;
  ScriptRunner runner(host, trace, errors);
  const int status = runner.run(in);
  return {status, trace.str(), errors.str()};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ModelScript, SettingsAndReleaseAreCheckedBeforeAnythingRuns) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"model fuel nowhere 10", "model fuel takes left_main"},
      {"model fuel left_main -5", "fuel must be a number of pounds"},
      {"model fault fire middle on", "a fault is on the left or right side"},
      {"model fault smoke left on", "model fault takes fire"},
      {"model fault fire left maybe", "a fault is on or off"},
      {"model oat nan", "model oat takes degrees Celsius from -60 to 60"},
      {"model oat 61", "model oat takes degrees Celsius from -60 to 60"},
      {"model oat -60.5", "model oat takes degrees Celsius from -60 to 60"},
      {"model fuel left_main 904.6", "fuel must be a number of pounds, 0 to 904.5 in left_main"},
      {"model fuel right_ext 221", "fuel must be a number of pounds, 0 to 220.0 in right_ext"},
      {"model fault starter left sometimes", "a fault is on or off"},
      {"model power dim", "model power is on or off"},
      {"release everything", "release takes a token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Host host(paneltest::real_modules());
    const ScriptRun run = run_script(host, std::string("tick\n") + c.line + "\n");
    EXPECT_EQ(run.status, kExitMalformed);
    EXPECT_NE(run.errors.find(std::string("line 2: ") + c.message), std::string::npos)
        << run.errors;
    EXPECT_EQ(host.ticks(), 0u);
  }
}

TEST(ModelScript, SetHoldsUntilReleaseAndSettingsReachTheModel) {
  Host host(paneltest::real_modules());
  const ScriptRun run = run_script(host,
                                   "model power on\n"
                                   "model oat -10\n"
                                   "model fuel left_ext 110\n"
                                   "model fault generator right on\n"
                                   "set itt_left_degR 1000\n"
                                   "tick 5\n"
                                   "release itt_left_degR\n"
                                   "tick 400\n");
  ASSERT_EQ(run.status, kExitPassed) << run.errors;
  EXPECT_TRUE(host.model().panel_power());
  EXPECT_EQ(host.sim().number(tok::panel_power), 1.0);
  // The cold engine at outside air.
  EXPECT_NEAR(celsius(host.sim().number(tok::itt_left_degR)), -10, 0.1);
  EXPECT_EQ(host.sim().calculator("(A:FUEL TANK EXTERNAL1 LEVEL,percent)"), 50);
  EXPECT_TRUE(host.model().fault(ModelFault::GeneratorFailed, Side::Right));
  EXPECT_FALSE(host.model().held(tok::itt_left_degR));
}

// The toe-brake gauge calibrates on the model alone: the pedals answer its
// calibration events as real ones would, at their stop, then centred, and
// from then on it sends nothing while they rest.
TEST(ModelPanel, ToeBrakesCalibrateOnTheirOwn) {
  const std::string root = ::testing::TempDir() + "/model_toebrakes";
  std::filesystem::create_directories(root);
  std::filesystem::current_path(root);  // the gauge's stored file lands here
  {
    Host host(paneltest::real_modules(root));
    host.place("Vintra Toebrakes");
    host.tick(3);
    const std::vector<paneltest::Key> calibration = {
        {key::calibrate_out_1, 0}, {key::calibrate_out_2, 0}, {key::calibrate_centre, 0}};
    EXPECT_EQ(paneltest::keys_since(host, 0), calibration);
    EXPECT_EQ(host.sim().number(tok::deflection_1_rad), 0);
    EXPECT_EQ(host.sim().number(tok::deflection_2_rad), 0);
    host.tick(50);
    EXPECT_EQ(paneltest::keys_since(host, 3).size(), 0u);
  }
  std::filesystem::current_path(PANEL_SOURCE_DIR);
  std::filesystem::remove_all(root);
}

// The hot start procedure through the real gauges ends in the master warning
// tone, and the same script gives the same trace twice.
TEST(ModelScript, HotStartSoundsTheToneAndRunsTheSameTwice) {
  const std::string script =
      read_file(PANEL_SOURCE_DIR "/tests/scenarios/model_hot_start_fire_warning.scn");
  ASSERT_FALSE(script.empty());
  const std::string root = ::testing::TempDir() + "/model_hot_start";
  std::filesystem::create_directories(root + "/Sound");
  sounds::write_file(root + "/Sound/1000Hz.wav",
                     sounds::pcm_wave({}, sounds::tone_samples(22050, 1.0, 1000)));
  std::string traces[2];
  for (std::string& trace : traces) {
    Host host(paneltest::real_modules(root));
    const ScriptRun run = run_script(host, script);
    ASSERT_EQ(run.status, kExitPassed) << run.errors << run.trace;
    // Everything but the sound device's buffer numbers, which count on
    // across the hosts of one process.
    std::istringstream lines(run.trace);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"type\":\"buffer\"") == std::string::npos) trace += line + "\n";
    }
    bool tone = false;
    for (const ToneRecord& record : host.tones()) tone = tone || (record.play && record.loop);
    EXPECT_TRUE(tone);
    // The simulator has taken the engine event.
    EXPECT_EQ(host.sim().number(tok::engine_event_guard_left), 1.0);
  }
  EXPECT_TRUE(traces[0] == traces[1]);
  std::filesystem::remove_all(root);
}

}  // namespace
