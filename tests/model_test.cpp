// The aircraft model behind the panel: engines, fuel and electrics answering
// the cockpit's tokens and the start switches' events, token holds, faults,
// and the model's settings as script lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

double celsius(double rankine) { return rankine * 0.5555556 - 273.15; }

// The model on a simulator state of its own, the cockpit set by tokens as the
// gauges' key events would set them.
class ModelTest : public ::testing::Test {
 protected:
  ModelTest() { reset(); }

  // A fresh cold aircraft with panel power on.
  void reset() {
    sim_ = SimState();
    model_ = AircraftModel();
    model_.prepare(sim_);
    model_.set_panel_power(true);
    tick();
  }

  void tick(int count = 1, bool starter = false) {
    for (int i = 0; i < count; ++i) {
      model_.advance(sim_);
      // The starter panel sends START every update while the switch is there.
      if (starter) model_.key_event(sim_, key::starter_left, 1);
    }
  }

  // LP cock open, boost pump 1 in the left main tank.
  void fuel_on() {
    sim_.set_float(tok::lp_cock_left, 1);
    sim_.set_int32(tok::tank_selector_1, 2);
  }

  // A normal start: starter to 15 % Ng, fuel, starter held to cut-out, then
  // released; returns the highest ITT seen.
  double start_left() {
    fuel_on();
    model_.key_event(sim_, key::starter_left, 1);
    tick(3 * kTicksPerSecond, true);
    sim_.set_float(tok::condition_lever_left, 164);
    double peak = 0;
    for (int i = 0; i < 25 * kTicksPerSecond; ++i) {
      tick(1, true);
      peak = std::max(peak, celsius(sim_.number(tok::itt_left_degR)));
    }
    model_.key_event(sim_, key::starter_left, 0);
    tick(10 * kTicksPerSecond);
    return peak;
  }

  SimState sim_;
  AircraftModel model_;
};

TEST_F(ModelTest, NormalStartPeaksThenSettlesAtIdleWithEverySystemOnLine) {
  EXPECT_EQ(sim_.number(tok::panel_power), 1.0);
  EXPECT_EQ(sim_.number(tok::oil_pressure_left), 0);
  EXPECT_EQ(sim_.number(tok::fuel_pressure_left), 0);  // no boost pump yet
  const double peak = start_left();
  EXPECT_GT(peak, 650);
  EXPECT_LT(peak, 900);  // a normal start stays far below the 1085 limit
  EXPECT_EQ(sim_.number(tok::engine_running_left), 1.0);
  EXPECT_NEAR(sim_.number(tok::gas_generator_left_pct), 58, 0.5);
  EXPECT_NEAR(celsius(sim_.number(tok::itt_left_degR)), 535, 15);
  EXPECT_NEAR(sim_.number(tok::prop_speed_left_rpm), 1150, 20);  // fine pitch, below the governor
  EXPECT_NEAR(sim_.number(tok::torque_left_lbft), 205, 20);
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
  EXPECT_NEAR(sim_.number(tok::gas_generator_left_pct), 22, 1);
  EXPECT_NEAR(celsius(sim_.number(tok::itt_left_degR)), 15, 0.01);
  // Released, the gas generator runs down to rest.
  model_.key_event(sim_, key::starter_left, 0);
  tick(60 * kTicksPerSecond);
  EXPECT_EQ(sim_.number(tok::gas_generator_left_pct), 0);
}

TEST_F(ModelTest, FuelBeforeTheStarterGivesAHotStart) {
  fuel_on();
  sim_.set_float(tok::condition_lever_left, 164);
  model_.key_event(sim_, key::starter_left, 1);
  double peak = 0;
  for (int i = 0; i < 10 * kTicksPerSecond; ++i) {
    tick(1, true);
    peak = std::max(peak, celsius(sim_.number(tok::itt_left_degR)));
  }
  EXPECT_GT(peak, 1085);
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
    EXPECT_LT(sim_.number(tok::gas_generator_left_pct), 40);
    EXPECT_LT(celsius(sim_.number(tok::itt_left_degR)), 300);
    EXPECT_EQ(sim_.number(tok::generator_left), 0);
    tick(60 * kTicksPerSecond);
    EXPECT_EQ(sim_.number(tok::gas_generator_left_pct), 0);
    EXPECT_EQ(sim_.number(tok::prop_speed_left_rpm), 0);
    EXPECT_LT(sim_.number(tok::oil_pressure_left), 6000);
  }
}

TEST_F(ModelTest, PowerAndPropellerLevers) {
  start_left();
  sim_.set_float(tok::prop_lever_left, 12288);
  sim_.set_float(tok::power_lever_left, 16384);
  tick(30 * kTicksPerSecond);
  EXPECT_NEAR(sim_.number(tok::gas_generator_left_pct), 101, 0.5);
  EXPECT_NEAR(sim_.number(tok::prop_speed_left_rpm), 2000, 1);  // governing
  EXPECT_NEAR(sim_.number(tok::torque_left_lbft), 1155, 10);
  EXPECT_GT(sim_.number(tok::prop_blade_left_rad), 0.5);  // coarse pitch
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
  EXPECT_GT(sim_.number(tok::gas_generator_left_pct), 80);
}

// Values that are no lever position or tank code at all (as a script may
// set) leave the engine where it was and do not stay in its state.
TEST_F(ModelTest, ValuesThatAreNoPositionDoNotSpoilTheEngine) {
  start_left();
  for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
    SCOPED_TRACE(bad);
    sim_.set_float(tok::power_lever_left, bad);
    sim_.set_float(tok::prop_lever_left, bad);
    sim_.set_float(tok::tank_selector_1, bad);
    model_.set_outside_air_temperature(bad);
    tick(2 * kTicksPerSecond);
    for (const uint32_t token : AircraftModel::output_tokens()) {
      EXPECT_TRUE(std::isfinite(sim_.number(token))) << token;
    }
  }
  sim_.set_float(tok::power_lever_left, 0);
  sim_.set_float(tok::prop_lever_left, 12288);
  sim_.set_int32(tok::tank_selector_1, 2);
  model_.set_outside_air_temperature(15);
  tick(30 * kTicksPerSecond);
  EXPECT_NEAR(sim_.number(tok::gas_generator_left_pct), 58, 0.5);
  EXPECT_NEAR(celsius(sim_.number(tok::itt_left_degR)), 535, 15);
}

TEST_F(ModelTest, SelectorsCrossfeedAndTransfer) {
  start_left();
  const double left = sim_.number(tok::main_tank_left), right = sim_.number(tok::main_tank_right);
  sim_.set_int32(tok::tank_selector_1, 3);
  tick(60 * kTicksPerSecond);
  EXPECT_EQ(sim_.number(tok::main_tank_left), left);
  // 115 lb/h for a minute, in tank units.
  EXPECT_NEAR(right - sim_.number(tok::main_tank_right), 115.0 / 60 * 9274.3, 200);
  EXPECT_EQ(sim_.number(tok::engine_running_left), 1.0);
  // Transfer: the selector on external tank 1, whose level reads percent.
  constexpr std::string_view kExternal1 = "(A:FUEL TANK EXTERNAL1 LEVEL,percent)";
  model_.set_fuel(Tank::LeftExternal, 110);
  sim_.set_int32(tok::tank_selector_1, 9);
  tick(60 * kTicksPerSecond);
  EXPECT_NEAR(model_.fuel(Tank::LeftExternal), 110 - 115.0 / 60, 0.05);
  EXPECT_NEAR(sim_.calculator(kExternal1), model_.fuel(Tank::LeftExternal) / 220 * 100, 1e-9);
  EXPECT_EQ(sim_.number(tok::main_tank_left), left);
}

TEST_F(ModelTest, Faults) {
  start_left();
  // A stuck boost pump: no boost pressure, the engine-driven pump feeds on.
  model_.set_fault(ModelFault::BoostPumpStuck, Side::Left, true);
  tick(10);
  EXPECT_EQ(sim_.number(tok::fuel_pressure_left), 0);
  EXPECT_EQ(sim_.number(tok::engine_running_left), 1.0);
  // A failed generator.
  model_.set_fault(ModelFault::GeneratorFailed, Side::Left, true);
  tick();
  EXPECT_EQ(sim_.number(tok::generator_left), 0);
  // An engine fire drives the ITT far over the limit.
  model_.set_fault(ModelFault::EngineFire, Side::Left, true);
  tick(10 * kTicksPerSecond);
  EXPECT_GT(celsius(sim_.number(tok::itt_left_degR)), 1150);
  // A leak drains the tank at 1.5 lb/s.
  model_.set_fault(ModelFault::FuelLeak, Side::Left, true);
  const double before = model_.fuel(Tank::LeftMain);
  tick(10 * kTicksPerSecond);
  EXPECT_NEAR(before - model_.fuel(Tank::LeftMain), 15 + 115.0 * 10 / 3600, 0.01);
  model_.clear_faults();
  tick(2);
  EXPECT_EQ(sim_.number(tok::fuel_pressure_left), 1.0);
  EXPECT_EQ(sim_.number(tok::generator_left), 1.0);
}

// A token written from outside stays where it was put until released; the
// same for the external tank levels, which are calculator expressions.
TEST_F(ModelTest, HeldTokensStayUntilReleased) {
  constexpr std::string_view kExternal1 = "(A:FUEL TANK EXTERNAL1 LEVEL,percent)";
  sim_.set_float(tok::gas_generator_left_pct, 30);
  sim_.set_calculator(kExternal1, 80);
  tick(20);
  EXPECT_EQ(sim_.number(tok::gas_generator_left_pct), 30);
  EXPECT_TRUE(model_.held(tok::gas_generator_left_pct));
  EXPECT_EQ(sim_.calculator(kExternal1), 80);
  // An explicit hold keeps even the value the model would write itself.
  model_.hold(tok::torque_left_lbft);
  start_left();
  EXPECT_EQ(sim_.number(tok::torque_left_lbft), 0);
  EXPECT_EQ(sim_.number(tok::gas_generator_left_pct), 30);
  model_.release(tok::gas_generator_left_pct);
  tick();
  EXPECT_NEAR(sim_.number(tok::gas_generator_left_pct), 58, 0.5);
  model_.release_all();
  tick();
  EXPECT_GT(sim_.number(tok::torque_left_lbft), 100);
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
      {"model oat nan", "model oat takes degrees Celsius"},
      {"model power dim", "model power is on or off"},
      {"release everything", "release takes a token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Host host(paneltest::real_modules());
    const ScriptRun run = run_script(host, std::string("tick\n") + c.line + "\n");
    EXPECT_EQ(run.status, kScriptMalformed);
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
  ASSERT_EQ(run.status, kScriptPassed) << run.errors;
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
    ASSERT_EQ(run.status, kScriptPassed) << run.errors << run.trace;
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
