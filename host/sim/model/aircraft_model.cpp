#include "host/sim/model/aircraft_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/numeric.h"
#include "core/sim_ids.h"
#include "host/sim/model/key_effects.h"

namespace panelhost {
namespace {

namespace key = sim::key;
namespace tok = sim::tok;

// ---- The model's figures ---------------------------------------------------------
// Every figure of the model, in one table: the behaviour it gives, then its
// value with its unit and the tokens it drives, by name (sim::tok, where a *
// stands for left and right) with their numbers (left engine, right engine).
// Plausible values for a small twin turboprop of about 450 shaft horsepower a
// side.

// One panel tick: the panel updates 18 times a second.
constexpr double kTickSeconds = 1.0 / 18;  // s; every token the model writes

// -- Electrics --
// A generator comes on line above this Ng, once its starter is off (GEN light out).
constexpr double kGeneratorOnNg = 52;  // %; generator_* (566 576)
// And drops off line below this Ng (GEN light on).
constexpr double kGeneratorOffNg = 48;  // %; generator_* (566 576)

// -- Starting --
// Ng the starter alone spools the gas generator towards.
constexpr double kStarterMaxNg = 22;  // %; gas_generator_*_pct (624 643)
// Time constant of the starter's spool-up.
constexpr double kStarterSpoolTime = 2.5;  // s; gas_generator_*_pct (624 643)
// The starter drops out above this Ng until the switch leaves START.
constexpr double kStarterCutOutNg = 50;  // %; start_condition_a_* (563 573)
// The free propeller turning in the gas flow at full starter speed.
constexpr double kStarterPropRpm = 150;  // RPM; prop_speed_*_rpm (700 708)
// Lowest Ng at which fuel and ignition light the engine.
constexpr double kLightOffNg = 12;  // %; engine_running_* (131 166)
// Condition lever at its run detent: fuel to the nozzles.
constexpr double kRunDetent = 164;  // lever; condition_lever_* (130 165)
// Fuel flow into a turning engine not yet alight.
constexpr double kStartFuelFlow = 60;  // lb/h; fuel_flow_*_pph (421 460)

// -- Gas generator --
// Ground idle Ng, power lever at idle (0).
constexpr double kIdleNg = 58;  // %; gas_generator_*_pct (624 643)
// Ng at full power (power lever 16384).
constexpr double kMaxNg = 101;  // %; gas_generator_*_pct (624 643)
// Depth of the reverse range (negative lever positions).
constexpr double kFullReverseLever = 4920;  // lever; power_lever_* (128 163)
// Power full reverse asks of the engine, of the forward range.
constexpr double kReverseMaxPower = 0.6;  // share; gas_generator_*_pct (624 643)
// Time constant of Ng following the power lever.
constexpr double kNgTime = 1.5;  // s; gas_generator_*_pct (624 643)
// Fastest Ng climb of a running engine (start, slam).
constexpr double kAccelerationRate = 4;  // %/s; gas_generator_*_pct (624 643)
// Time constant of Ng running down after shutdown.
constexpr double kRundownTime = 7;  // s; gas_generator_*_pct (624 643)
// Slowest Ng rundown, so that the gas generator comes to rest.
constexpr double kRundownMinRate = 0.4;  // %/s; gas_generator_*_pct (624 643)

// -- Inter-turbine temperature --
// ITT above outside air of an engine at idle (535 degC at 15 degC).
constexpr double kIttIdleRise = 520;  // degC; itt_*_degR (631 650)
// Further ITT rise at full power (765 degC at 15 degC).
constexpr double kIttPowerRise = 230;  // degC; itt_*_degR (631 650)
// Transient above the steady ITT at light-off: the start peak (about 740 degC).
constexpr double kIttLightOffBoost = 330;  // degC; itt_*_degR (631 650)
// Decay time constant of that transient: the settling after the peak.
constexpr double kIttBoostTime = 5;  // s; itt_*_degR (631 650)
// Extra transient for each second fuel flowed before light-off (hot start).
constexpr double kHotStartRise = 300;  // degC/s; itt_*_degR (631 650)
// Time constant of a rising ITT.
constexpr double kIttRiseTime = 0.8;  // s; itt_*_degR (631 650)
// Time constant of a falling ITT (cooling after shutdown).
constexpr double kIttFallTime = 4;  // s; itt_*_degR (631 650)
// Hottest the model lets an engine get.
constexpr double kIttMax = 1300;  // degC; itt_*_degR (631 650)
// ITT of an engine on fire (over the gauges' 1085 limit: FIRE light).
constexpr double kFireItt = 1180;  // degC; itt_*_degR (631 650)

// -- Power and torque --
// Shaft power at ground idle.
constexpr double kIdleShaftPower = 45;  // shp; torque_*_lbft (140 175)
// Shaft power at full power (about 1150 lb ft at 2000 RPM).
constexpr double kMaxShaftPower = 440;  // shp; torque_*_lbft (140 175)
// Torque = shaft power x 5252 / propeller RPM.
constexpr double kTorqueConstant = 5252;  // lb ft RPM/shp; torque_*_lbft (140 175)
// Below this the propeller's speed no longer divides the torque.
constexpr double kTorqueMinRpm = 400;  // RPM; torque_*_lbft (140 175)
// Part of the power a feathered propeller absorbs.
constexpr double kFeatheredShare = 0.3;  // share; torque_*_lbft (140 175)

// -- Propeller --
// Governor setting, propeller lever at 0.
constexpr double kGovernorMinRpm = 1500;  // RPM; prop_speed_*_rpm (700 708)
// Governor setting, propeller lever at the top of its strip.
constexpr double kGovernorMaxRpm = 2000;  // RPM; prop_speed_*_rpm (700 708)
// Propeller lever of the highest governor setting.
constexpr double kGovernorFullLever = 12288;  // lever; prop_lever_* (129 164)
// At or below this the propeller is feathered.
constexpr double kFeatherLever = -2048;  // lever; prop_lever_* (129 164)
// Below this oil pressure the governor cannot hold pitch: feathered.
constexpr double kGovernorMinOil = 4000;  // lb/ft2; prop_speed_*_rpm (700 708)
// Fine pitch at idle: the power turns the propeller below the governor.
constexpr double kFineRpmAtIdle = 1150;  // RPM; prop_speed_*_rpm (700 708)
// Fine pitch at full power, above the governor, which holds it.
constexpr double kFineRpmAtMax = 2300;  // RPM; prop_speed_*_rpm (700 708)
// Reverse: the governor holds this share of its setting.
constexpr double kReverseGovernor = 0.95;  // share; prop_speed_*_rpm (700 708)
// Feathered propeller at idle.
constexpr double kFeatheredIdleRpm = 550;  // RPM; prop_speed_*_rpm (700 708)
// Feathered propeller: further RPM at full power.
constexpr double kFeatheredPowerRpm = 300;  // RPM; prop_speed_*_rpm (700 708)
// Time constant of the propeller's speed (wind-up and rundown).
constexpr double kPropTime = 2;  // s; prop_speed_*_rpm (700 708)
// Blade angle feathered.
constexpr double kFeatherBlade = 1.5;  // rad; prop_blade_*_rad (703 711)
// Blade angle at the fine-pitch stop.
constexpr double kFineBlade = 0.21;  // rad; prop_blade_*_rad (703 711)
// Blade angle the governor adds at full power.
constexpr double kCoarseBladeRise = 0.55;  // rad; prop_blade_*_rad (703 711)
// Blade angle in full reverse (below 0.01745: BETA light).
constexpr double kReverseBlade = -0.25;  // rad; prop_blade_*_rad (703 711)
// Pitch change rate.
constexpr double kBladeRate = 0.6;  // rad/s; prop_blade_*_rad (703 711)

// -- Fuel flow and oil --
// Fuel flow at idle.
constexpr double kIdleFuelFlow = 115;  // lb/h; fuel_flow_*_pph (421 460)
// Fuel flow at full power.
constexpr double kMaxFuelFlow = 390;  // lb/h; fuel_flow_*_pph (421 460)
// Oil pressure (83 psi) from kOilFullNg up; OIL LO PRESS out above 6000.
constexpr double kOilFullPressure = 12000;  // lb/ft2; oil_pressure_* (148 183)
// Ng of full oil pressure, linear below (light out at 25 %).
constexpr double kOilFullNg = 50;  // %; oil_pressure_* (148 183)
// Time constant of oil pressure.
constexpr double kOilTime = 1;  // s; oil_pressure_* (148 183)

// -- Fuel system --
// Main tank quantity token units a pound (8388608 full).
constexpr double kMainUnitsPerPound = 9274.3;  // 1/lb; main_tank_* (291 297)
// A main tank: 904.5 lb.
constexpr double kMainCapacity = 8388608 / kMainUnitsPerPound;  // lb; main_tank_* (291 297)
// An external tank; its level expression reads percent of this.
constexpr double kExternalCapacity = 220;  // lb; the external tank level expressions
// Above this Ng the engine-driven pump draws fuel with no boost pump.
constexpr double kSuctionNg = 40;  // %; engine_running_* (131 166)
// Fuel a leaking main tank loses.
constexpr double kLeakRate = 1.5;  // lb/s; main_tank_* (291 297)

// -- Ground --
// The toe brakes' gate: the aircraft stands on its wheels.
constexpr double kOnGround = 1;  // -; controls_active (60)

// Tokens of the aircraft as a whole the model writes, in output order.
enum : int {
  kOutPower,  // panel power: the gauges count the panel as powered only at exactly 1.0
  kOutClock,  // seconds of the clock's minute, 0 to 59: paces the totalizer; 59 refreshes the speed
              // card
  kOutFlashClock,  // simulation seconds: paces the master warning flash and tone
  kOutOnGround,    // 1.0 on the ground
  kOutLeftMain,    // left main tank, 8388608 = full
  kOutRightMain,   // right main tank
  kOutTotalFuel,   // fuel on board, pounds
  kOutBattery,     // battery on line: 1.0 with panel power (BATT light out)
  kOutPitotHeat,   // pitot heater: on with a generator on line (PITOT HTR 1 light out)
  kOutLamps,       // instrument lamps and indicators powered: 1.0 with the bus live
  kOutEngines,
};
// clang-format off
constexpr uint32_t kAircraftTokens[] = {
    tok::panel_power,        // 769
    tok::clock_seconds,      // 5
    tok::warning_pacer,      // 604
    tok::controls_active,    // 60
    tok::main_tank_left,     // 291
    tok::main_tank_right,    // 297
    tok::fuel_on_board_lbs,  // 791
    tok::battery,            // 364
    tok::pitot_heat,         // 13
    tok::electrics_on,       // 1
};
// clang-format on
static_assert(std::size(kAircraftTokens) == kOutEngines);

// Tokens of one engine the model writes, in output order.
enum : int {
  kNg,            // gas generator speed, percent
  kItt,           // ITT, degrees Rankine (the gauges convert)
  kTorque,        // lb ft
  kFuelFlow,      // lb/h
  kPropRpm,       // RPM
  kOil,           // oil pressure, lb/ft2
  kRunning,       // 1.0 while the engine burns
  kGenerator,     // 1.0 while the generator is on line
  kFuelPressure,  // 1.0 while a boost pump feeds the engine (FUEL LO PRESS out)
  kStarter,       // 1.0 while the starter turns (start condition A)
  kCreep,         // 1.0 while the starter turns a cold engine (propeller readout creeps)
  kIgnition,      // 32-bit integer 4 while the igniters fire (IGN START light)
  kBlade,         // propeller blade angle, radians
  kEngineOutputs,
};
// The left engine's and the right engine's, row by row in output order.
// clang-format off
constexpr uint32_t kEngineTokens[kEngineOutputs][2] = {
    {tok::gas_generator_left_pct, tok::gas_generator_right_pct},  // 624 643
    {tok::itt_left_degR,          tok::itt_right_degR},           // 631 650
    {tok::torque_left_lbft,       tok::torque_right_lbft},        // 140 175
    {tok::fuel_flow_left_pph,     tok::fuel_flow_right_pph},      // 421 460
    {tok::prop_speed_left_rpm,    tok::prop_speed_right_rpm},     // 700 708
    {tok::oil_pressure_left,      tok::oil_pressure_right},       // 148 183
    {tok::engine_running_left,    tok::engine_running_right},     // 131 166
    {tok::generator_left,         tok::generator_right},          // 566 576
    {tok::fuel_pressure_left,     tok::fuel_pressure_right},      // 639 658
    {tok::start_condition_a_left, tok::start_condition_a_right},  // 563 573
    {tok::rpm_creep_left,         tok::rpm_creep_right},          // 401 440
    {tok::ignition_left,          tok::ignition_right},           // 132 167
    {tok::prop_blade_left_rad,    tok::prop_blade_right_rad},     // 703 711
};
// clang-format on
constexpr int kOutputCount = kOutEngines + 2 * kEngineOutputs;

constexpr std::array<uint32_t, kOutputCount> make_output_tokens() {
  std::array<uint32_t, kOutputCount> tokens{};
  for (int i = 0; i < kOutEngines; ++i) tokens[i] = kAircraftTokens[i];
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < kEngineOutputs; ++i) {
      tokens[kOutEngines + side * kEngineOutputs + i] = kEngineTokens[i][side];
    }
  }
  return tokens;
}
constexpr std::array<uint32_t, kOutputCount> kOutputTokens = make_output_tokens();

// Cockpit inputs of each engine the model reads.
struct EngineInputs {
  uint32_t power_lever;     // -4920 (full reverse) .. 0 (idle) .. 16384 (full power)
  uint32_t prop_lever;      // -4096 (feather) .. 16384
  uint32_t condition;       // 0 cut-off, 164 run
  uint32_t selector;        // tank code, 32-bit integer
  uint32_t boost_pump_2;    // non-zero: on
  uint32_t lp_cock;         // non-zero: open
  uint32_t start_event;     // value 1 while at START, 0 back at OFF
  uint32_t ignition_event;  // while at MAN. IGNITION
};
constexpr EngineInputs kInputs[2] = {
    {.power_lever = tok::power_lever_left,
     .prop_lever = tok::prop_lever_left,
     .condition = tok::condition_lever_left,
     .selector = tok::tank_selector_1,
     .boost_pump_2 = tok::boost_pump_2_left,
     .lp_cock = tok::lp_cock_left,
     .start_event = key::starter_left,
     .ignition_event = key::manual_ignition_left},
    {.power_lever = tok::power_lever_right,
     .prop_lever = tok::prop_lever_right,
     .condition = tok::condition_lever_right,
     .selector = tok::tank_selector_2,
     .boost_pump_2 = tok::boost_pump_2_right,
     .lp_cock = tok::lp_cock_right,
     .start_event = key::starter_right,
     .ignition_event = key::manual_ignition_right},
};

// The external tanks' level, percent, as the gauges ask the calculator.
constexpr std::string_view kExternalLevel[2] = {"(A:FUEL TANK EXTERNAL1 LEVEL,percent)",
                                                "(A:FUEL TANK EXTERNAL2 LEVEL,percent)"};

constexpr int tank_index(Tank tank) { return static_cast<int>(tank); }
constexpr Tank kOwnMain[2] = {Tank::LeftMain, Tank::RightMain};

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Moves `now` towards `target` as a first-order lag of time constant `tau`.
double lag(double now, double target, double tau) {
  return now + (target - now) * std::min(1.0, kTickSeconds / tau);
}

uint64_t bits_of(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double rankine(double celsius) { return (celsius + 273.15) / 0.5555556; }

// A token's value field, from where it was bound, or by number where it was
// not.
TokenSlot read_slot(const SimState& sim, const TokenSlot* bound, uint32_t token) {
  return bound != nullptr ? *bound : sim.token(token);
}

// The token read as a number, as SimState::number reads it.
double read_number(const SimState& sim, const TokenSlot* bound, uint32_t token) {
  const TokenSlot slot = read_slot(sim, bound, token);
  if (slot.type == TokenType::Int32) {
    int32_t value;
    std::memcpy(&value, &slot.bits, sizeof value);
    return value;
  }
  double value;
  std::memcpy(&value, &slot.bits, sizeof value);
  return value;
}

// A lever position as the model takes it: a value that is no position at all
// (NaN, infinite, set by a script) counts as 0, so that it cannot spoil the
// engine's state for good.
double lever(const SimState& sim, const TokenSlot* bound, uint32_t token) {
  const double value = read_number(sim, bound, token);
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace

std::span<const uint32_t> AircraftModel::output_tokens() { return kOutputTokens; }

AircraftModel::AircraftModel() {
  // A cold aircraft with its main tanks full and its external tanks empty.
  tanks_[tank_index(Tank::LeftMain)] = kMainCapacity;
  tanks_[tank_index(Tank::RightMain)] = kMainCapacity;
  static_assert(kOutputCount <= std::tuple_size_v<decltype(outputs_)>);
}

void AircraftModel::prepare(SimState& sim) {
  prepare_key_effect_tokens(sim);
  for (int i = 0; i < kOutputCount; ++i) {
    const uint32_t token = kOutputTokens[i];
    if (!sim.has_token(token)) sim.set_float(token, 0.0);
    const TokenSlot slot = sim.token(token);
    outputs_[i].bits = slot.bits;
    outputs_[i].type = slot.type;
  }
  for (int i = 0; i < 2; ++i) {
    const double value = sim.calculator(kExternalLevel[i]);
    sim.set_calculator(kExternalLevel[i], value);
    calculators_[i].value = value;
  }
  bind(sim);
}

// The slots stay where they are for as long as the state lives, so they are
// found again only for another state.
void AircraftModel::bind(const SimState& sim) {
  bound_ = &sim;
  for (int i = 0; i < kOutputCount; ++i) output_slots_[i] = sim.bound_slot(kOutputTokens[i]);
  for (int side = 0; side < 2; ++side) {
    const EngineInputs& in = kInputs[side];
    input_slots_[side] = {.power_lever = sim.bound_slot(in.power_lever),
                          .prop_lever = sim.bound_slot(in.prop_lever),
                          .condition = sim.bound_slot(in.condition),
                          .selector = sim.bound_slot(in.selector),
                          .boost_pump_2 = sim.bound_slot(in.boost_pump_2),
                          .lp_cock = sim.bound_slot(in.lp_cock)};
  }
  for (int i = 0; i < 2; ++i) calculator_entries_[i] = sim.calculator_entry(kExternalLevel[i]);
}

// ---- Settings -----------------------------------------------------------------

void AircraftModel::set_panel_power(bool on) {
  panel_power_ = on;
  release(tok::panel_power);
}

void AircraftModel::set_fuel(Tank tank, double pounds) {
  const bool main = tank == Tank::LeftMain || tank == Tank::RightMain;
  const double capacity = main ? kMainCapacity : kExternalCapacity;
  tanks_[tank_index(tank)] = std::isfinite(pounds) ? std::clamp(pounds, 0.0, capacity) : 0.0;
}

void AircraftModel::set_fault(ModelFault fault, Side side, bool on) {
  faults_[static_cast<int>(fault)][static_cast<int>(side)] = on;
}

bool AircraftModel::fault(ModelFault fault, Side side) const {
  return faults_[static_cast<int>(fault)][static_cast<int>(side)];
}

// ---- Holds --------------------------------------------------------------------

void AircraftModel::hold(uint32_t token) {
  for (int i = 0; i < kOutputCount; ++i) {
    if (kOutputTokens[i] == token) outputs_[i].held = true;
  }
}

void AircraftModel::release(uint32_t token) {
  for (int i = 0; i < kOutputCount; ++i) {
    if (kOutputTokens[i] == token) {
      outputs_[i].held = false;
      outputs_[i].release_pending = true;
    }
  }
}

void AircraftModel::hold_calculator(std::string_view expression) {
  for (int i = 0; i < 2; ++i) {
    if (kExternalLevel[i] == expression) calculators_[i].held = true;
  }
}

void AircraftModel::release_calculator(std::string_view expression) {
  for (int i = 0; i < 2; ++i) {
    if (kExternalLevel[i] == expression) {
      calculators_[i].held = false;
      calculators_[i].release_pending = true;
    }
  }
}

void AircraftModel::release_all() {
  for (const uint32_t token : kOutputTokens) release(token);
  for (std::string_view expression : kExternalLevel) release_calculator(expression);
}

bool AircraftModel::held(uint32_t token) const {
  for (int i = 0; i < kOutputCount; ++i) {
    if (kOutputTokens[i] == token) return outputs_[i].held;
  }
  return false;
}

// A token whose value is no longer what the model last wrote was set from
// outside since: it is held from now on. A token just released takes its
// present value as the model's own, and the model drives it again.
void AircraftModel::notice_outside_writes(const SimState& sim) {
  for (int i = 0; i < kOutputCount; ++i) {
    Output& out = outputs_[i];
    const TokenSlot slot = read_slot(sim, output_slots_[i], kOutputTokens[i]);
    if (!out.release_pending && (slot.bits != out.bits || slot.type != out.type)) out.held = true;
    out.release_pending = false;
    out.bits = slot.bits;
    out.type = slot.type;
  }
  for (int i = 0; i < 2; ++i) {
    CalculatorOutput& out = calculators_[i];
    const auto* entry = calculator_entries_[i];
    const double value = entry != nullptr ? entry->second : sim.calculator(kExternalLevel[i]);
    if (!out.release_pending && bits_of(value) != bits_of(out.value)) out.held = true;
    out.release_pending = false;
    out.value = value;
  }
}

// The token is written only when its value changes: at the start of the
// tick it held what the model last wrote (notice_outside_writes), so an
// unchanged value is already in place.
void AircraftModel::write(SimState& sim, int output, double value) {
  Output& out = outputs_[output];
  const uint64_t bits = bits_of(value);
  if (out.held || (bits == out.bits && out.type == TokenType::Float64)) return;
  sim.set_float(kOutputTokens[output], value);
  out.bits = bits;
  out.type = TokenType::Float64;
}

void AircraftModel::write_int32(SimState& sim, int output, int32_t value) {
  Output& out = outputs_[output];
  uint32_t low;
  std::memcpy(&low, &value, sizeof low);
  if (out.held || (low == out.bits && out.type == TokenType::Int32)) return;
  sim.set_int32(kOutputTokens[output], value);
  out.bits = low;  // the first four bytes; the rest zero
  out.type = TokenType::Int32;
}

void AircraftModel::write_calculator(SimState& sim, int index, double value) {
  CalculatorOutput& out = calculators_[index];
  if (out.held || bits_of(value) == bits_of(out.value)) return;
  sim.set_calculator(kExternalLevel[index], value);
  out.value = value;
}

// ---- Key events ---------------------------------------------------------------

void AircraftModel::key_event(SimState& sim, uint32_t event, int32_t value) {
  apply_key_event(sim, event, value);
  for (int side = 0; side < 2; ++side) {
    EngineState& engine = engines_[side];
    if (event == kInputs[side].start_event) {
      if (value != 0) {
        engine.start_command = 1;
      } else {
        // The switch back at OFF: starter and igniters off, cut-out reset.
        engine.start_command = 0;
        engine.ignition_command = 0;
        engine.starter_cut_out = false;
      }
    } else if (event == kInputs[side].ignition_event) {
      engine.ignition_command = 1;
    }
  }
}

// ---- One tick -----------------------------------------------------------------

void AircraftModel::advance(SimState& sim) {
  if (bound_ != &sim) bind(sim);
  notice_outside_writes(sim);
  // Surfaces under way (the flaps) move on.
  sim.advance_travels();

  // Electrics: the bus is live while panel power reads exactly 1.0, whoever
  // set it.
  write(sim, kOutPower, panel_power_ ? 1.0 : 0.0);
  const bool bus = read_number(sim, output_slots_[kOutPower], tok::panel_power) == 1.0;

  ++ticks_;
  const double seconds = static_cast<double>(ticks_) * kTickSeconds;
  // The clock's second hand: whole seconds of the minute, as the
  // simulator's clock gives them.
  write(sim, kOutClock, std::fmod(std::floor(seconds), 60.0));
  write(sim, kOutFlashClock, seconds);
  write(sim, kOutOnGround, kOnGround);

  feed_engines(sim, bus);
  for (int side = 0; side < 2; ++side) advance_engine(sim, side, bus);
  burn_fuel();
  for (int side = 0; side < 2; ++side) write_engine(sim, side, bus);

  write(sim, kOutLeftMain, tanks_[tank_index(Tank::LeftMain)] * kMainUnitsPerPound);
  write(sim, kOutRightMain, tanks_[tank_index(Tank::RightMain)] * kMainUnitsPerPound);
  double total = 0;
  for (double pounds : tanks_) total += pounds;
  write(sim, kOutTotalFuel, total);
  write_calculator(sim, 0, tanks_[tank_index(Tank::LeftExternal)] / kExternalCapacity * 100);
  write_calculator(sim, 1, tanks_[tank_index(Tank::RightExternal)] / kExternalCapacity * 100);
  write(sim, kOutBattery, bus ? 1.0 : 0.0);
  write(sim, kOutLamps, bus ? 1.0 : 0.0);
  const bool generator = engines_[0].generator || engines_[1].generator;
  write(sim, kOutPitotHeat, bus && generator ? 1.0 : 0.0);
}

// Which tanks feed each engine. The fuel panel steers each engine's tank
// selector: a code other than 0 means boost pump 1 runs in the selected tank
// (code 1: both main tanks); boost pump 2 stands in the side's own main tank.
// Crossfeed and transfer are selector codes too (an engine drawing from the
// other side's tank, or from an external tank). A pump gives pressure only
// with the bus live and fuel in its tank. With no boost pump the engine-driven
// pump of a running engine draws from the selected tank, or its own main.
void AircraftModel::feed_engines(const SimState& sim, bool bus) {
  for (int side = 0; side < 2; ++side) {
    EngineState& engine = engines_[side];
    std::array<double, kTankCount>& feed = feed_[side];
    feed = {};
    const auto has_fuel = [&](Tank tank) { return tanks_[tank_index(tank)] > 0; };
    // The tanks a selector code draws from.
    Tank selected[2];
    int count = 0;
    const InputSlots& slots = input_slots_[side];
    switch (panel::saturating_truncate<int32_t>(
        read_number(sim, slots.selector, kInputs[side].selector))) {
      case 1:
        selected[count++] = Tank::LeftMain;
        selected[count++] = Tank::RightMain;
        break;
      case 2:
        selected[count++] = Tank::LeftMain;
        break;
      case 3:
        selected[count++] = Tank::RightMain;
        break;
      case 9:
        selected[count++] = Tank::LeftExternal;
        break;
      case 10:
        selected[count++] = Tank::RightExternal;
        break;
      default:
        break;
    }
    int with_fuel = 0;
    for (int i = 0; i < count; ++i) with_fuel += has_fuel(selected[i]) ? 1 : 0;
    const auto draw_selected = [&] {
      for (int i = 0; i < count; ++i) {
        if (has_fuel(selected[i])) feed[tank_index(selected[i])] = 1.0 / with_fuel;
      }
    };
    const bool pumps_work = bus && !fault(ModelFault::BoostPumpStuck, static_cast<Side>(side));
    const bool pump_1 = pumps_work && with_fuel > 0;
    const bool pump_2 = pumps_work &&
                        read_number(sim, slots.boost_pump_2, kInputs[side].boost_pump_2) != 0 &&
                        has_fuel(kOwnMain[side]);
    if (pump_1) {
      draw_selected();
    } else if (pump_2) {
      feed[tank_index(kOwnMain[side])] = 1;
    } else if (engine.running && engine.ng >= kSuctionNg) {
      if (with_fuel > 0) {
        draw_selected();
      } else if (has_fuel(kOwnMain[side])) {
        feed[tank_index(kOwnMain[side])] = 1;
      }
    }
    bool fed = false;
    for (double share : feed) fed = fed || share > 0;
    engine.fuel_pressure = pump_1 || pump_2;
    engine.fuel_at_engine = fed && read_number(sim, slots.lp_cock, kInputs[side].lp_cock) != 0;
  }
}

void AircraftModel::advance_engine(const SimState& sim, int side, bool bus) {
  EngineState& e = engines_[side];
  const EngineInputs& in = kInputs[side];
  const InputSlots& slots = input_slots_[side];
  const double power_lever = lever(sim, slots.power_lever, in.power_lever);
  const double prop_lever = lever(sim, slots.prop_lever, in.prop_lever);
  const double condition = lever(sim, slots.condition, in.condition);

  // The start switch: its event comes every update while it stands at START
  // or MAN. IGNITION, so a command lasts one tick.
  const bool start_switch = e.start_command > 0;
  const bool manual_ignition = e.ignition_command > 0;
  e.start_command = 0;
  e.ignition_command = 0;
  if (!start_switch) e.starter_cut_out = false;
  if (bus && start_switch && !e.starter_cut_out && e.ng >= kStarterCutOutNg) {
    e.starter_cut_out = true;
  }
  e.starter = bus && start_switch && !e.starter_cut_out;
  e.ignition = bus && (start_switch || manual_ignition);

  // Combustion: fuel at the nozzles needs fuel at the engine and the
  // condition lever at its run detent.
  const bool fuel_on = e.fuel_at_engine && condition >= kRunDetent;
  if (e.running && !fuel_on) e.running = false;  // shutdown or flame-out
  if (!e.running && fuel_on && e.ng > 1) {
    if (e.ignition && e.ng >= kLightOffNg) {
      e.running = true;
      // Fuel that collected before light-off burns at once: a hot start.
      e.start_boost = kIttLightOffBoost + e.pooled_fuel * kHotStartRise;
      e.pooled_fuel = 0;
    } else {
      e.pooled_fuel += kTickSeconds;
    }
  } else if (!fuel_on) {
    e.pooled_fuel = std::max(0.0, e.pooled_fuel - kTickSeconds);  // it drains away
  }

  // Gas generator.
  const double demand = power_lever >= 0
                            ? clamp01(power_lever / 16384)
                            : kReverseMaxPower * clamp01(-power_lever / kFullReverseLever);
  if (e.running) {
    const double target = kIdleNg + (kMaxNg - kIdleNg) * demand;
    e.ng += std::min((target - e.ng) / kNgTime, kAccelerationRate) * kTickSeconds;
  } else if (e.starter && e.ng < kStarterMaxNg) {
    e.ng = lag(e.ng, kStarterMaxNg, kStarterSpoolTime);
  } else {
    e.ng = std::max(0.0, e.ng - std::max(e.ng / kRundownTime, kRundownMinRate) * kTickSeconds);
  }
  const double idle_share = clamp01(e.ng / kIdleNg);
  const double power = e.running ? clamp01((e.ng - kIdleNg) / (kMaxNg - kIdleNg)) : 0.0;

  // Propeller.
  const bool feathered = prop_lever <= kFeatherLever || e.oil < kGovernorMinOil;
  const bool reverse = power_lever < 0;
  double rpm_target = 0;
  double blade_target = kFeatherBlade;
  if (e.running && feathered) {
    rpm_target = kFeatheredIdleRpm * idle_share + kFeatheredPowerRpm * power;
  } else if (e.running) {
    const double available =
        kFineRpmAtIdle * idle_share + (kFineRpmAtMax - kFineRpmAtIdle) * std::sqrt(power);
    double governor = kGovernorMinRpm + (kGovernorMaxRpm - kGovernorMinRpm) *
                                            clamp01(prop_lever / kGovernorFullLever);
    if (reverse) governor *= kReverseGovernor;
    rpm_target = std::min(governor, available);
    blade_target = reverse ? kReverseBlade * clamp01(-power_lever / kFullReverseLever)
                           : kFineBlade + kCoarseBladeRise * power;
  } else if (e.starter) {
    rpm_target = kStarterPropRpm * clamp01(e.ng / kStarterMaxNg);
  }
  e.prop_rpm = lag(e.prop_rpm, rpm_target, kPropTime);
  if (e.prop_rpm < 1 && rpm_target == 0) e.prop_rpm = 0;
  const double blade_step = kBladeRate * kTickSeconds;
  e.blade_angle = std::clamp(blade_target, e.blade_angle - blade_step, e.blade_angle + blade_step);

  // Power, torque, fuel flow.
  const double shaft =
      e.running ? kIdleShaftPower * idle_share + (kMaxShaftPower - kIdleShaftPower) * power : 0.0;
  e.shaft_power = feathered ? shaft * kFeatheredShare : shaft;
  e.torque = e.shaft_power * kTorqueConstant / std::max(e.prop_rpm, kTorqueMinRpm);
  if (e.running) {
    e.fuel_flow = kIdleFuelFlow * idle_share + (kMaxFuelFlow - kIdleFuelFlow) * power;
  } else {
    e.fuel_flow = fuel_on && e.ng > 1 ? kStartFuelFlow : 0.0;
  }

  // Inter-turbine temperature: steady with power, plus the light-off
  // transient settling away.
  double steady = outside_air_;
  if (e.running) {
    steady += kIttIdleRise + kIttPowerRise * power;
    e.start_boost -= e.start_boost * std::min(1.0, kTickSeconds / kIttBoostTime);
  } else {
    e.start_boost = 0;
  }
  double itt_target = steady + e.start_boost;
  if (fault(ModelFault::EngineFire, static_cast<Side>(side))) {
    itt_target = std::max(itt_target, kFireItt);
  }
  e.itt = lag(e.itt, itt_target, itt_target > e.itt ? kIttRiseTime : kIttFallTime);
  e.itt = std::min(e.itt, kIttMax);

  // Oil pressure builds with Ng.
  e.oil = lag(e.oil, kOilFullPressure * clamp01(e.ng / kOilFullNg), kOilTime);

  // Generator, with a little hysteresis.
  if (!bus || !e.running || e.starter ||
      fault(ModelFault::GeneratorFailed, static_cast<Side>(side))) {
    e.generator = false;
  } else if (e.ng >= kGeneratorOnNg) {
    e.generator = true;
  } else if (e.ng < kGeneratorOffNg) {
    e.generator = false;
  }
}

void AircraftModel::burn_fuel() {
  for (int side = 0; side < 2; ++side) {
    const double pounds = engines_[side].fuel_flow / 3600 * kTickSeconds;
    for (int tank = 0; tank < kTankCount; ++tank) {
      tanks_[tank] = std::max(0.0, tanks_[tank] - pounds * feed_[side][tank]);
    }
    if (fault(ModelFault::FuelLeak, static_cast<Side>(side))) {
      double& main = tanks_[tank_index(kOwnMain[side])];
      main = std::max(0.0, main - kLeakRate * kTickSeconds);
    }
  }
}

void AircraftModel::write_engine(SimState& sim, int side, bool bus) {
  const EngineState& e = engines_[side];
  const int base = kOutEngines + side * kEngineOutputs;
  write(sim, base + kNg, e.ng);
  write(sim, base + kItt, rankine(e.itt));
  write(sim, base + kTorque, e.torque);
  write(sim, base + kFuelFlow, e.fuel_flow);
  write(sim, base + kPropRpm, e.prop_rpm);
  write(sim, base + kOil, e.oil);
  write(sim, base + kRunning, e.running ? 1.0 : 0.0);
  write(sim, base + kGenerator, e.generator ? 1.0 : 0.0);
  write(sim, base + kFuelPressure, e.fuel_pressure ? 1.0 : 0.0);
  write(sim, base + kStarter, e.starter ? 1.0 : 0.0);
  write(sim, base + kCreep, e.starter && !e.running ? 1.0 : 0.0);
  write_int32(sim, base + kIgnition, bus && e.ignition ? 4 : 0);
  write(sim, base + kBlade, e.blade_angle);
}

}  // namespace panelhost
