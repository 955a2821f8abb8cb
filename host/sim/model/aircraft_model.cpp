#include "host/sim/model/aircraft_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/numeric.h"
#include "core/sim_ids.h"
#include "fuel/fuel_panel.h"
#include "host/sim/model/key_effects.h"

namespace panelhost {
namespace {

namespace key = sim::key;
namespace tok = sim::tok;

// ---- The model's figures ---------------------------------------------------------
// Every figure of the model, in one table: the behaviour it gives, then its
// value with its unit and the tokens it drives, by name (sim::tok, where a *
// stands for left and right) with their numbers (left engine, right engine),
// then in brackets the source of the figure:
//
//  [A] FAA Aviation Maintenance Technician Handbook - General (FAA-H-8083-30),
//      turboprop starting procedures: boost pumps on before the start, the
//      starter disengaged once the engine is self-sustaining, the start
//      abandoned when the temperature passes its limit or no light-off comes.
//  [B] FAA Aviation Maintenance Technician Handbook - Powerplant
//      (FAA-H-8083-32), turbine engine operation: a hot start is too much fuel
//      for the air (an early or rich light-off); a hung start lights normally
//      but does not accelerate to idle (too little starter power).
//  [C] Published limitations of free-turbine turboprops of 550 to 750 shaft
//      horsepower (public pilot's operating handbooks): ground idle Ng 52.5 to
//      55.5 %, starting ITT 1090 degC for 2 s, maximum continuous ITT 740 to
//      790 degC, propeller 2200 RPM maximum, minimum oil pressure at idle.
//  [D] Public operator's manual of a light twin with two 550 shp free-turbine
//      engines: starters 40 s on then 60 s off, twice, then 40 s on and 30 min
//      off; starting temperature limit; propeller governing 1600 to 2200 RPM.
//  [E] Public limitations of a free-turbine turboprop trainer: ground idle
//      torque 3 to 8 % with the propeller stabilised and the power lever at
//      idle.
//  [F] The International Standard Atmosphere: at one pressure the density of
//      the air goes as 1 / absolute temperature, and a gas turbine's mass
//      flow, shaft power and fuel flow at one Ng with it (15 degC standard).
//  [G] Public engine data of the 550 shp class: specific fuel consumption
//      about 0.6 lb per shp an hour at take-off power (330 lb/h), ground idle
//      fuel flow about 100 lb/h; 2200 RPM x 1313 lb ft = 550 shp.
//  [M] The model's own, within what [A] to [G] describe, where they give no
//      single figure (time constants, the shape of a schedule).
//
// The figures a pilot checks are asserted by tests/model_test.cpp
// (PilotFigures), each against the range its source gives.

// One panel tick: the panel updates 18 times a second.
constexpr double kTickSeconds = 1.0 / 18;  // s; every token the model writes

// -- Electrics --
// The standby attitude indicator's supply with the bus live (its OFF flag
// shows below 100).
constexpr double kStandbySupply = 100;  // percent; standby_power (136) [M]
// A generator on line drops off below this Ng (GEN light on). [M]
constexpr double kGeneratorOffNg = 45;  // %; generator_* (566 576)

// -- Starting --
// Ng the starter alone spools the gas generator towards (motoring speed). [A]
constexpr double kStarterMaxNg = 22;  // %; gas_generator_*_pct (624 643)
// Time constant of the starter's spool-up. [M]
constexpr double kStarterSpoolTime = 2.5;  // s; gas_generator_*_pct (624 643)
// With the other engine's generator on line the starter turns faster than on
// the battery alone: motoring speed and start acceleration by this share. [M]
constexpr double kGeneratorAssist = 1.2;  // share; gas_generator_*_pct (624 643)
// The starter assists the gas generator up to this Ng, none above. [C]
constexpr double kStarterAssistNg = 50;  // %; gas_generator_*_pct (624 643)
// Ng climb of a lit engine with the starter's help. [M]
constexpr double kStartAcceleration = 3;  // %/s; gas_generator_*_pct (624 643)
// Starter duty: seconds it may turn from cold before it overheats; it burns
// out (fault starter) when its heat passes this. [D]
constexpr double kStarterDutyOn = 40;  // s; start_condition_a_* (563 573)
// Seconds at rest that cool the starter from its limit back to cold. [D]
constexpr double kStarterDutyOff = 60;  // s; start_condition_a_* (563 573)
// The free propeller turning in the gas flow at full starter speed. [M]
constexpr double kStarterPropRpm = 150;  // RPM; prop_speed_*_rpm (700 708)
// Lowest Ng at which fuel and ignition light the engine. [C]
constexpr double kLightOffNg = 12;  // %; engine_running_* (131 166)
// Fuel and ignition at a turning engine above light-off speed light it this
// long after (the ITT rise a pilot waits for; no light-off in 10 s: abort). [A]
constexpr double kLightOffDelay = 2;  // s; engine_running_* (131 166)
// Condition lever at its run detent: fuel to the nozzles.
constexpr double kRunDetent = 164;  // lever; condition_lever_* (130 165)
// Fuel flow into a turning engine not yet alight, and at light-off. [G]
constexpr double kStartFuelFlow = 60;  // lb/h; fuel_flow_*_pph (421 460)
// From here up a lit engine accelerates to idle without its starter; the
// start switch leaving START at or above it puts the generator on line. [A]
constexpr double kSelfSustainingNg = 45;  // %; gas_generator_*_pct (624 643)
// A lit engine left without its starter between this and self-sustaining
// speed hangs: Ng stalls, ITT climbs. Below it the engine runs down. [B]
constexpr double kHungStartNg = 30;  // %; gas_generator_*_pct (624 643)
// Ng fall of a lit engine below the hang band, without the starter. [M]
constexpr double kUnassistedRundownRate = 1.5;  // %/s; gas_generator_*_pct (624 643)
// ITT climb of a hung or running-down engine: fuel, but no air. [B]
constexpr double kStallIttRise = 12;  // degC/s; itt_*_degR (631 650)
// Fuel the fuel control adds each second of such a stall. [M]
constexpr double kStallFuelRise = 1;  // lb/h per s; fuel_flow_*_pph (421 460)
// Below this Ng a lit engine flames out: too little air to burn. [M]
constexpr double kFlameOutNg = 8;  // %; engine_running_* (131 166)

// -- Gas generator --
// Ground idle Ng, power lever at idle (0). [C]
constexpr double kIdleNg = 54;  // %; gas_generator_*_pct (624 643)
// Ng at full power (power lever 16384). [C]
constexpr double kMaxNg = 101;  // %; gas_generator_*_pct (624 643)
// Depth of the reverse range (negative lever positions).
constexpr double kFullReverseLever = 4920;  // lever; power_lever_* (128 163)
// Power full reverse asks of the engine, of the forward range. [M]
constexpr double kReverseMaxPower = 0.6;  // share; gas_generator_*_pct (624 643)
// Time constant of Ng following the power lever. [M]
constexpr double kNgTime = 1.5;  // s; gas_generator_*_pct (624 643)
// Fastest Ng climb of a running engine above idle (a slam). [M]
constexpr double kAccelerationRate = 4;  // %/s; gas_generator_*_pct (624 643)
// Time constant of Ng running down after shutdown. [M]
constexpr double kRundownTime = 7;  // s; gas_generator_*_pct (624 643)
// Slowest Ng rundown, so that the gas generator comes to rest. [M]
constexpr double kRundownMinRate = 0.4;  // %/s; gas_generator_*_pct (624 643)

// -- Outside air --
// The standard day: shaft power and fuel flow at one Ng go as this over the
// outside air's absolute temperature (colder air, more of it). [F]
constexpr double kStandardDayKelvin = 288.15;  // K; torque_*_lbft, fuel_flow_*_pph

// -- Inter-turbine temperature --
// ITT above outside air of a lit engine along its start schedule, by Ng: the
// start fuel over the little air a slow gas generator moves gives the start
// peak (about 740 degC at 15 degC, near 25 % Ng), then it cools to idle.
// The temperature of the engine as it is: the ITT gauges run the transient
// of an early-fuel start themselves, and the model adds none. [C] [M]
struct IttPoint {
  double ng;    // %
  double rise;  // degC above outside air
};
constexpr IttPoint kIttStartRise[] = {{kLightOffNg, 350}, {20, 680}, {26, 725},
                                      {35, 680},          {45, 590}, {kIdleNg, 520}};
// Further ITT rise at full power (765 degC at 15 degC). [C]
constexpr double kIttPowerRise = 230;  // degC; itt_*_degR (631 650)
// Time constant of a rising ITT. [M]
constexpr double kIttRiseTime = 0.8;  // s; itt_*_degR (631 650)
// Time constant of a falling ITT (cooling after shutdown). [M]
constexpr double kIttFallTime = 4;  // s; itt_*_degR (631 650)
// Hottest the model lets an engine get.
constexpr double kIttMax = 1300;  // degC; itt_*_degR (631 650)
// (The starting limit a pilot watches is 1090 degC for 2 s [C]; the ITT
// gauges' own watch counts above 1085 and raises FIRE after 18 ticks there.)
// ITT of an engine on fire (over the gauges' 1085 limit: FIRE light). [M]
constexpr double kFireItt = 1180;  // degC; itt_*_degR (631 650)
// Fuel shut off at a burning engine (condition lever at cut-off, LP cock
// off) puts the fire out after this long. [M]
constexpr double kFireOutTime = 10;  // s; itt_*_degR (631 650)

// -- Power and torque --
// Shaft power at ground idle (66 lb ft at 1150 RPM: 5 % of the maximum). [E]
constexpr double kIdleShaftPower = 14.5;  // shp; torque_*_lbft (140 175)
// Shaft power at full power on a standard day (1313 lb ft at 2200 RPM). [G]
constexpr double kMaxShaftPower = 550;  // shp; torque_*_lbft (140 175)
// Torque = shaft power x 5252 / propeller RPM.
constexpr double kTorqueConstant = 5252;  // lb ft RPM/shp; torque_*_lbft (140 175)
// Below this the propeller's speed no longer divides the torque. [M]
constexpr double kTorqueMinRpm = 400;  // RPM; torque_*_lbft (140 175)
// Part of the power a feathered propeller absorbs. [M]
constexpr double kFeatheredShare = 0.3;  // share; torque_*_lbft (140 175)

// -- Propeller --
// Governor setting, propeller lever at 0. [D]
constexpr double kGovernorMinRpm = 1600;  // RPM; prop_speed_*_rpm (700 708)
// Governor setting, propeller lever at the top of its strip. [C] [D]
constexpr double kGovernorMaxRpm = 2200;  // RPM; prop_speed_*_rpm (700 708)
// Propeller lever of the highest governor setting.
constexpr double kGovernorFullLever = 12288;  // lever; prop_lever_* (129 164)
// At or below this the propeller is feathered.
constexpr double kFeatherLever = -2048;  // lever; prop_lever_* (129 164)
// Below this oil pressure the governor cannot hold pitch: feathered. [M]
constexpr double kGovernorMinOil = 4000;  // lb/ft2; prop_speed_*_rpm (700 708)
// Fine pitch at idle: the power turns the propeller below the governor. [M]
constexpr double kFineRpmAtIdle = 1150;  // RPM; prop_speed_*_rpm (700 708)
// Fine pitch at full power, above the governor, which holds it. [M]
constexpr double kFineRpmAtMax = 2500;  // RPM; prop_speed_*_rpm (700 708)
// Reverse: the governor holds this share of its setting. [M]
constexpr double kReverseGovernor = 0.95;  // share; prop_speed_*_rpm (700 708)
// Feathered propeller at idle. [M]
constexpr double kFeatheredIdleRpm = 550;  // RPM; prop_speed_*_rpm (700 708)
// Feathered propeller: further RPM at full power. [M]
constexpr double kFeatheredPowerRpm = 300;  // RPM; prop_speed_*_rpm (700 708)
// Time constant of the propeller's speed (wind-up and rundown). [M]
constexpr double kPropTime = 2;  // s; prop_speed_*_rpm (700 708)
// Blade angle feathered.
constexpr double kFeatherBlade = 1.5;  // rad; prop_blade_*_rad (703 711)
// Blade angle at the fine-pitch stop.
constexpr double kFineBlade = 0.21;  // rad; prop_blade_*_rad (703 711)
// Blade angle the governor adds at full power.
constexpr double kCoarseBladeRise = 0.55;  // rad; prop_blade_*_rad (703 711)
// Blade angle in full reverse (below 0.01745: BETA light).
constexpr double kReverseBlade = -0.25;  // rad; prop_blade_*_rad (703 711)
// Pitch change rate. [M]
constexpr double kBladeRate = 0.6;  // rad/s; prop_blade_*_rad (703 711)

// -- Fuel flow and oil --
// Fuel flow at ground idle on a standard day. [G]
constexpr double kIdleFuelFlow = 100;  // lb/h; fuel_flow_*_pph (421 460)
// Fuel flow at full power on a standard day. [G]
constexpr double kMaxFuelFlow = 330;  // lb/h; fuel_flow_*_pph (421 460)
// Oil pressure (83 psi) from kOilFullNg up; OIL LO PRESS out above 6000. [C]
constexpr double kOilFullPressure = 12000;  // lb/ft2; oil_pressure_* (148 183)
// Ng of full oil pressure, linear below (light out at 25 %). [M]
constexpr double kOilFullNg = 50;  // %; oil_pressure_* (148 183)
// Time constant of oil pressure. [M]
constexpr double kOilTime = 1;  // s; oil_pressure_* (148 183)

// -- Fuel system --
// Main tank quantity token units a pound (8388608 full).
constexpr double kMainUnitsPerPound = 9274.3;  // 1/lb; main_tank_* (291 297)
// A main tank: 904.5 lb.
constexpr double kMainCapacity = 8388608 / kMainUnitsPerPound;  // lb; main_tank_* (291 297)
// An external tank; its level expression reads percent of this.
constexpr double kExternalCapacity = 220;  // lb; the external tank level expressions
// Fuel at the bottom of a main tank and of an external tank that no pump
// draws: the quantity gauges still show it. [M]
constexpr double kMainUnusable = 12;     // lb; main_tank_* (291 297)
constexpr double kExternalUnusable = 3;  // lb; the external tank level expressions
// In the last pounds above the unusable fuel the boost pumps uncover as the
// fuel sloshes: pressure flickers (FUEL LO PRESS), more often the lower the
// tank, before the engine starves. [M]
constexpr double kFlickerFuel = 4;  // lb; fuel_pressure_* (639 658)
// One slosh: in each such period the pumps draw air for the uncovered share.
constexpr int kSloshTicks = 9;  // ticks; fuel_pressure_* (639 658)
// Above this Ng the engine-driven pump draws fuel with no boost pump. [A]
constexpr double kSuctionNg = 40;  // %; engine_running_* (131 166)
// A running engine without fuel at its fuel control flames out after this
// long (the fuel in its lines). [M]
constexpr double kStarvationTime = 1;  // s; engine_running_* (131 166)
// Fuel a leaking main tank loses.
constexpr double kLeakRate = 1.5;  // lb/s; main_tank_* (291 297)

// -- Weight --
// Operating empty weight: the aircraft with crew, oil and its unusable fuel
// (4150 kg with full main tanks, 4350 kg with every tank full). [M]
constexpr double kEmptyWeight = 3330;  // kg; (A:Total Weight,kg)
constexpr double kKilogramsPerPound = 0.45359237;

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
  kOutStandby,     // the standby attitude indicator's supply: 100 with the bus live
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
    tok::standby_power,      // 136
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

// The calculator expressions the model answers: the external tanks' level,
// percent, as the fuel panel asks, and the total weight the speed card reads.
constexpr std::string_view kCalculatorOutputs[] = {"(A:FUEL TANK EXTERNAL1 LEVEL,percent)",
                                                   "(A:FUEL TANK EXTERNAL2 LEVEL,percent)",
                                                   "(A:Total Weight,kg)"};
enum : int { kCalcExternal1, kCalcExternal2, kCalcTotalWeight };

constexpr int tank_index(Tank tank) { return static_cast<int>(tank); }
constexpr Tank kOwnMain[2] = {Tank::LeftMain, Tank::RightMain};

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Moves `now` towards `target` as a first-order lag of time constant `tau`.
double lag(double now, double target, double tau) {
  return now + (target - now) * std::min(1.0, kTickSeconds / tau);
}

// A time of the table in whole ticks.
constexpr int ticks_of(double seconds) { return static_cast<int>(seconds / kTickSeconds + 0.5); }
static_assert(ticks_of(kLightOffDelay) == 36 && ticks_of(kFireOutTime) == 180);
// The starter's heat (see the starter duty in advance_engine).
constexpr int32_t kStarterHeatPerTick = static_cast<int32_t>(kStarterDutyOff);
constexpr int32_t kStarterCoolingPerTick = static_cast<int32_t>(kStarterDutyOn);
constexpr int32_t kStarterHeatLimit = ticks_of(kStarterDutyOn) * kStarterHeatPerTick;
static_assert(ticks_of(kStarterDutyOff) * kStarterCoolingPerTick == kStarterHeatLimit);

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
  for (int i = 0; i < kCalculatorCount; ++i) {
    const double value = sim.calculator(kCalculatorOutputs[i]);
    sim.set_calculator(kCalculatorOutputs[i], value);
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
  for (int i = 0; i < kCalculatorCount; ++i)
    calculator_entries_[i] = sim.calculator_entry(kCalculatorOutputs[i]);
}

// ---- Settings -----------------------------------------------------------------

void AircraftModel::set_panel_power(bool on) {
  panel_power_ = on;
  release(tok::panel_power);
}

double AircraftModel::capacity(Tank tank) {
  return tank == Tank::LeftMain || tank == Tank::RightMain ? kMainCapacity : kExternalCapacity;
}

double AircraftModel::unusable(Tank tank) {
  return tank == Tank::LeftMain || tank == Tank::RightMain ? kMainUnusable : kExternalUnusable;
}

void AircraftModel::set_fuel(Tank tank, double pounds) {
  tanks_[tank_index(tank)] = std::isfinite(pounds) ? std::clamp(pounds, 0.0, capacity(tank)) : 0.0;
}

double AircraftModel::total_weight_kg() const {
  double pounds = 0;
  for (double tank : tanks_) pounds += tank;
  return kEmptyWeight + pounds * kKilogramsPerPound;
}

void AircraftModel::set_fault(ModelFault fault, Side side, bool on) {
  faults_[static_cast<int>(fault)][static_cast<int>(side)] = on;
  EngineState& engine = engines_[static_cast<int>(side)];
  // A starter repaired is a starter cold; a fire started or put out starts
  // its drill afresh.
  if (fault == ModelFault::StarterFailed && !on) engine.starter_heat = 0;
  if (fault == ModelFault::EngineFire) engine.fire_drill_ticks = 0;
}

bool AircraftModel::fault(ModelFault fault, Side side) const {
  return faults_[static_cast<int>(fault)][static_cast<int>(side)];
}

void AircraftModel::clear_faults() {
  for (int fault = 0; fault < kFaultCount; ++fault) {
    for (Side side : {Side::Left, Side::Right})
      set_fault(static_cast<ModelFault>(fault), side, false);
  }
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
  for (int i = 0; i < kCalculatorCount; ++i) {
    if (kCalculatorOutputs[i] == expression) calculators_[i].held = true;
  }
}

void AircraftModel::release_calculator(std::string_view expression) {
  for (int i = 0; i < kCalculatorCount; ++i) {
    if (kCalculatorOutputs[i] == expression) {
      calculators_[i].held = false;
      calculators_[i].release_pending = true;
    }
  }
}

void AircraftModel::release_all() {
  for (const uint32_t token : kOutputTokens) release(token);
  for (std::string_view expression : kCalculatorOutputs) release_calculator(expression);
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
  for (int i = 0; i < kCalculatorCount; ++i) {
    CalculatorOutput& out = calculators_[i];
    const auto* entry = calculator_entries_[i];
    const double value = entry != nullptr ? entry->second : sim.calculator(kCalculatorOutputs[i]);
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
  sim.set_calculator(kCalculatorOutputs[index], value);
  out.value = value;
}

// ---- Key events ---------------------------------------------------------------

void AircraftModel::key_event(SimState& sim, uint32_t event, int32_t value) {
  apply_key_event(sim, event, value);
  for (int side = 0; side < 2; ++side) {
    EngineState& engine = engines_[side];
    if (event == kInputs[side].start_event) {
      // START while the switch stands there; 0 when it is clicked back to
      // OFF: starter and igniters off.
      engine.start_command = value != 0 ? 1 : 0;
      if (value == 0) engine.ignition_command = 0;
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
  // A starter turns faster with the other engine's generator on line.
  const bool assisted[2] = {engines_[1].generator, engines_[0].generator};
  for (int side = 0; side < 2; ++side) advance_engine(sim, side, bus, assisted[side]);
  burn_fuel();
  for (int side = 0; side < 2; ++side) write_engine(sim, side, bus);

  write(sim, kOutLeftMain, tanks_[tank_index(Tank::LeftMain)] * kMainUnitsPerPound);
  write(sim, kOutRightMain, tanks_[tank_index(Tank::RightMain)] * kMainUnitsPerPound);
  double total = 0;
  for (double pounds : tanks_) total += pounds;
  write(sim, kOutTotalFuel, total);
  write_calculator(sim, kCalcExternal1,
                   tanks_[tank_index(Tank::LeftExternal)] / kExternalCapacity * 100);
  write_calculator(sim, kCalcExternal2,
                   tanks_[tank_index(Tank::RightExternal)] / kExternalCapacity * 100);
  write_calculator(sim, kCalcTotalWeight, total_weight_kg());
  write(sim, kOutBattery, bus ? 1.0 : 0.0);
  write(sim, kOutLamps, bus ? 1.0 : 0.0);
  write(sim, kOutStandby, bus ? kStandbySupply : 0.0);
  const bool generator = engines_[0].generator || engines_[1].generator;
  write(sim, kOutPitotHeat, bus && generator ? 1.0 : 0.0);
}

// Which tanks feed each engine. Each engine draws from the tank its selector
// names (code 1: both main tanks; 0: none), through its side's two boost
// pumps: the fuel panel's BOOST PUMP 1 switch steers the selector, so pump 1
// runs whenever the selector names a tank; pump 2 runs with its own switch.
// Crossfeed and transfer are selector codes too. A boost pump gives pressure
// only with the bus live and usable fuel in the tank; in a tank's last pounds
// it uncovers now and then, and pressure flickers. With no boost pressure the
// engine-driven pump of an engine running above kSuctionNg draws from the
// selected tank on its own; below that, and from a tank down to its unusable
// fuel, nothing reaches the engine.
void AircraftModel::feed_engines(const SimState& sim, bool bus) {
  namespace codes = vintra::fuel_panel;
  for (int side = 0; side < 2; ++side) {
    EngineState& engine = engines_[side];
    const Side s = static_cast<Side>(side);
    std::array<double, kTankCount>& feed = feed_[side];
    feed = {};
    const auto usable = [&](Tank tank) { return tanks_[tank_index(tank)] > unusable(tank); };
    // The tanks a selector code draws from.
    Tank selected[2];
    int count = 0;
    const InputSlots& slots = input_slots_[side];
    switch (panel::saturating_truncate<int32_t>(
        read_number(sim, slots.selector, kInputs[side].selector))) {
      case codes::kTankAll:
        selected[count++] = Tank::LeftMain;
        selected[count++] = Tank::RightMain;
        break;
      case codes::kTankLeftMain:
        selected[count++] = Tank::LeftMain;
        break;
      case codes::kTankRightMain:
        selected[count++] = Tank::RightMain;
        break;
      case codes::kTankExternal1:
        selected[count++] = Tank::LeftExternal;
        break;
      case codes::kTankExternal2:
        selected[count++] = Tank::RightExternal;
        break;
      default:
        break;
    }
    int with_fuel = 0;
    double margin = 0;  // usable pounds above the bottom of the fullest selected tank
    for (int i = 0; i < count; ++i) {
      if (!usable(selected[i])) continue;
      ++with_fuel;
      margin = std::max(margin, tanks_[tank_index(selected[i])] - unusable(selected[i]));
    }
    const bool pumps_work = bus && count > 0 && !fault(ModelFault::BoostPumpStuck, s);
    const bool pump_1 = pumps_work && !fault(ModelFault::BoostPump1Failed, s);
    const bool pump_2 = pumps_work && !fault(ModelFault::BoostPump2Failed, s) &&
                        read_number(sim, slots.boost_pump_2, kInputs[side].boost_pump_2) != 0;
    // In the last pounds the pumps draw air for a growing share of each slosh.
    bool uncovered = false;
    if (with_fuel > 0 && margin < kFlickerFuel) {
      const int air_ticks = static_cast<int>((1 - margin / kFlickerFuel) * kSloshTicks);
      uncovered = static_cast<int>(ticks_ % kSloshTicks) < air_ticks;
    }
    const bool boost = (pump_1 || pump_2) && with_fuel > 0 && !uncovered;
    const bool engine_pump = engine.running && engine.ng_pct >= kSuctionNg && with_fuel > 0;
    if (boost || engine_pump) {
      for (int i = 0; i < count; ++i) {
        if (usable(selected[i])) feed[tank_index(selected[i])] = 1.0 / with_fuel;
      }
    }
    engine.fuel_pressure = boost;
    engine.lp_cock_open = read_number(sim, slots.lp_cock, kInputs[side].lp_cock) != 0;
    engine.fuel_at_engine = (boost || engine_pump) && engine.lp_cock_open;
  }
}

namespace {

// The ITT rise of a lit engine along its start schedule at `ng`, linear
// between the table's points and held beyond its ends.
double start_itt_rise(double ng) {
  if (ng <= kIttStartRise[0].ng) return kIttStartRise[0].rise;
  for (std::size_t i = 1; i < std::size(kIttStartRise); ++i) {
    const IttPoint& a = kIttStartRise[i - 1];
    const IttPoint& b = kIttStartRise[i];
    if (ng <= b.ng) return a.rise + (b.rise - a.rise) * (ng - a.ng) / (b.ng - a.ng);
  }
  return kIttStartRise[std::size(kIttStartRise) - 1].rise;
}

}  // namespace

void AircraftModel::advance_engine(const SimState& sim, int side, bool bus, bool assisted) {
  EngineState& e = engines_[side];
  const Side s = static_cast<Side>(side);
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
  // Leaving START with the engine self-sustaining, the starter-generator
  // becomes a generator.
  if (e.start_switch && !start_switch && e.running && e.ng_pct >= kSelfSustainingNg) {
    e.generator_armed = true;
  }
  e.start_switch = start_switch;
  e.starter = bus && start_switch && !fault(ModelFault::StarterFailed, s);
  e.ignition = bus && (start_switch || manual_ignition);

  // Starter duty: it heats while it turns and cools at rest, kStarterDutyOn
  // seconds of heat in kStarterDutyOff seconds; past its limit it burns out.
  // Counted in whole units (kStarterDutyOff a tick turning, kStarterDutyOn a
  // tick at rest), so that exactly 40 s is within the limit and 60 s at rest
  // cools it exactly.
  if (e.starter) {
    e.starter_heat += kStarterHeatPerTick;
    if (e.starter_heat > kStarterHeatLimit) {
      faults_[static_cast<int>(ModelFault::StarterFailed)][side] = true;
      e.starter = false;
    }
  } else {
    e.starter_heat = std::max<int32_t>(0, e.starter_heat - kStarterCoolingPerTick);
  }

  // Combustion: fuel at the nozzles needs fuel at the engine and the
  // condition lever at its run detent. The condition lever shuts the fuel
  // off at once; an engine that loses its fuel supply burns on what is in its
  // lines for kStarvationTime; too little air puts the flame out.
  const bool condition_run = condition >= kRunDetent;
  const bool fuel_on = e.fuel_at_engine && condition_run;
  if (e.running) {
    e.starved_ticks = e.fuel_at_engine ? 0 : e.starved_ticks + 1;
    if (!condition_run || e.starved_ticks >= ticks_of(kStarvationTime) || e.ng_pct < kFlameOutNg) {
      e.running = false;
    }
  }
  if (!e.running) e.starved_ticks = 0;
  // Light-off: fuel and ignition at an engine turning above light-off speed
  // light it kLightOffDelay later.
  if (!e.running && fuel_on && e.ignition && e.ng_pct >= kLightOffNg) {
    if (++e.light_off_ticks >= ticks_of(kLightOffDelay)) e.running = true;
  } else {
    e.light_off_ticks = 0;
  }
  if (e.running) e.light_off_ticks = 0;
  if (!e.running) e.generator_armed = false;

  // Gas generator.
  const double demand = power_lever >= 0
                            ? clamp01(power_lever / 16384)
                            : kReverseMaxPower * clamp01(-power_lever / kFullReverseLever);
  const double assist = assisted ? kGeneratorAssist : 1.0;
  if (e.running && e.starter && e.ng_pct < kStarterAssistNg) {
    // Starter and combustion together, along the start schedule.
    e.ng_pct += kStartAcceleration * assist * kTickSeconds;
    e.stall_s = 0;
  } else if (e.running && e.ng_pct >= kSelfSustainingNg) {
    const double target = kIdleNg + (kMaxNg - kIdleNg) * demand;
    const double fastest = e.ng_pct < kIdleNg ? kStartAcceleration : kAccelerationRate;
    e.ng_pct += std::min((target - e.ng_pct) / kNgTime, fastest) * kTickSeconds;
    e.stall_s = 0;
  } else if (e.running) {
    // Alight, below self-sustaining speed, without the starter: a hung
    // start, or below the hang band a run-down.
    e.stall_s += kTickSeconds;
    if (e.ng_pct < kHungStartNg) e.ng_pct -= kUnassistedRundownRate * kTickSeconds;
  } else if (e.starter && e.ng_pct < kStarterMaxNg * assist) {
    e.stall_s = 0;
    e.ng_pct = lag(e.ng_pct, kStarterMaxNg * assist, kStarterSpoolTime);
  } else {
    e.stall_s = 0;
    e.ng_pct =
        std::max(0.0, e.ng_pct - std::max(e.ng_pct / kRundownTime, kRundownMinRate) * kTickSeconds);
  }
  const double idle_share = clamp01(e.ng_pct / kIdleNg);
  const double power = e.running ? clamp01((e.ng_pct - kIdleNg) / (kMaxNg - kIdleNg)) : 0.0;
  // Colder air is denser: more mass flow, power and fuel at the same Ng.
  const double density = kStandardDayKelvin / (outside_air_degc_ + 273.15);

  // Propeller.
  const bool feathered = prop_lever <= kFeatherLever || e.oil_psf < kGovernorMinOil;
  e.reverse = power_lever < 0;
  double rpm_target = 0;
  double blade_target = kFeatherBlade;
  if (e.running && feathered) {
    rpm_target = kFeatheredIdleRpm * idle_share + kFeatheredPowerRpm * power;
  } else if (e.running) {
    const double available =
        kFineRpmAtIdle * idle_share + (kFineRpmAtMax - kFineRpmAtIdle) * std::sqrt(power);
    double governor = kGovernorMinRpm + (kGovernorMaxRpm - kGovernorMinRpm) *
                                            clamp01(prop_lever / kGovernorFullLever);
    if (e.reverse) governor *= kReverseGovernor;
    rpm_target = std::min(governor, available);
    blade_target = e.reverse ? kReverseBlade * clamp01(-power_lever / kFullReverseLever)
                             : kFineBlade + kCoarseBladeRise * power;
  } else if (e.starter) {
    rpm_target = kStarterPropRpm * clamp01(e.ng_pct / kStarterMaxNg);
  }
  e.prop_rpm = lag(e.prop_rpm, rpm_target, kPropTime);
  if (e.prop_rpm < 1 && rpm_target == 0) e.prop_rpm = 0;
  const double blade_step = kBladeRate * kTickSeconds;
  e.blade_angle_rad =
      std::clamp(blade_target, e.blade_angle_rad - blade_step, e.blade_angle_rad + blade_step);

  // Power, torque, fuel flow.
  const double shaft =
      e.running
          ? density * (kIdleShaftPower * idle_share + (kMaxShaftPower - kIdleShaftPower) * power)
          : 0.0;
  e.shaft_power_shp = feathered ? shaft * kFeatheredShare : shaft;
  e.torque_lbft = e.shaft_power_shp * kTorqueConstant / std::max(e.prop_rpm, kTorqueMinRpm);
  if (!e.fuel_at_engine) {
    e.fuel_flow_pph = 0;
  } else if (e.running && e.ng_pct < kIdleNg) {
    // The start schedule: from the light-off flow to the idle flow.
    const double share = clamp01((e.ng_pct - kLightOffNg) / (kIdleNg - kLightOffNg));
    e.fuel_flow_pph = density * (kStartFuelFlow + (kIdleFuelFlow - kStartFuelFlow) * share) +
                      kStallFuelRise * e.stall_s;
  } else if (e.running) {
    e.fuel_flow_pph = density * (kIdleFuelFlow + (kMaxFuelFlow - kIdleFuelFlow) * power);
  } else {
    e.fuel_flow_pph = fuel_on && e.ng_pct > 1 ? kStartFuelFlow : 0.0;
  }

  // Inter-turbine temperature: the engine's own, from its Ng, its power and a
  // stall's added fuel; a fire heats it beyond all of them.
  double itt_target = outside_air_degc_;
  if (e.running) {
    itt_target += (e.ng_pct < kIdleNg ? start_itt_rise(e.ng_pct) : start_itt_rise(kIdleNg)) +
                  kIttPowerRise * power + kStallIttRise * e.stall_s;
  }
  if (fault(ModelFault::EngineFire, s)) {
    itt_target = std::max(itt_target, kFireItt);
    // The drill: fuel shut off at the engine, condition lever at cut-off and
    // LP cock off, puts the fire out after kFireOutTime.
    const bool drill = !condition_run && !e.lp_cock_open;
    e.fire_drill_ticks = drill ? e.fire_drill_ticks + 1 : 0;
    if (e.fire_drill_ticks >= ticks_of(kFireOutTime)) {
      faults_[static_cast<int>(ModelFault::EngineFire)][side] = false;
      e.fire_drill_ticks = 0;
    }
  }
  e.itt_degc = lag(e.itt_degc, itt_target, itt_target > e.itt_degc ? kIttRiseTime : kIttFallTime);
  e.itt_degc = std::min(e.itt_degc, kIttMax);

  // Oil pressure builds with Ng.
  e.oil_psf = lag(e.oil_psf, kOilFullPressure * clamp01(e.ng_pct / kOilFullNg), kOilTime);

  // Generator: on line once the start switch has left START with the engine
  // self-sustaining, while it runs fast enough and the switch stays away.
  if (e.ng_pct < kGeneratorOffNg) e.generator_armed = false;
  e.generator = bus && e.generator_armed && !start_switch && !fault(ModelFault::GeneratorFailed, s);
}

void AircraftModel::burn_fuel() {
  for (int side = 0; side < 2; ++side) {
    const double pounds = engines_[side].fuel_flow_pph / 3600 * kTickSeconds;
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
  write(sim, base + kNg, e.ng_pct);
  write(sim, base + kItt, rankine(e.itt_degc));
  write(sim, base + kTorque, e.torque_lbft);
  write(sim, base + kFuelFlow, e.fuel_flow_pph);
  write(sim, base + kPropRpm, e.prop_rpm);
  write(sim, base + kOil, e.oil_psf);
  write(sim, base + kRunning, e.running ? 1.0 : 0.0);
  write(sim, base + kGenerator, e.generator ? 1.0 : 0.0);
  write(sim, base + kFuelPressure, e.fuel_pressure ? 1.0 : 0.0);
  write(sim, base + kStarter, e.starter ? 1.0 : 0.0);
  write(sim, base + kCreep, e.starter && !e.running ? 1.0 : 0.0);
  write_int32(sim, base + kIgnition, bus && e.ignition ? 4 : 0);
  write(sim, base + kBlade, e.blade_angle_rad);
}

}  // namespace panelhost
