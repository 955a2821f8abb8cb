#include "host/sim/flight/flight.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <numbers>

#include "core/sim_ids.h"
#include "host/sim/model/aircraft_model.h"
#include "host/sim/sim_state.h"

namespace panelhost {
namespace {

namespace tok = sim::tok;

// ---- The flight's figures ----------------------------------------------------
// The airframe's own are in aircraft/vintra/ with their sources
// (aircraft/vintra/FIGURES.md); these are the host's side of the coupling.

constexpr double kTickSeconds = 1.0 / 18;
// Propeller: four blades, 2.36 m (7.75 ft) across.
constexpr double kPropDiskArea = std::numbers::pi * 3.875 * 3.875;  // ft2
// Share of the ideal static thrust (momentum theory) a real propeller gives.
constexpr double kFigureOfMerit = 0.7;
// Propulsive efficiency once moving: thrust = efficiency x power / speed.
constexpr double kPropEfficiency = 0.8;
constexpr double kFootPoundsPerShp = 550;  // ft lbf/s
// At or above this blade angle the propeller is feathered: no thrust.
constexpr double kFeatheredBlade = 1.2;  // rad
// The fine-pitch stop; below it (the beta range) thrust falls off to zero
// at 0, and below 0 the propeller reverses.
constexpr double kFineBlade = 0.21;  // rad
// Full reverse blade angle, and the share of static thrust it gives back.
constexpr double kFullReverseBlade = -0.25;  // rad
constexpr double kReverseShare = 0.6;
// Below this the propeller turns too slowly to pull.
constexpr double kMinPropRpm = 300;
// The stall warning sounds from this angle of attack (the wing stalls at
// 17 degrees: about 7 knots of warning at 75 knots).
constexpr double kStallWarningAlpha = 13;  // deg
// The flap handle's and the flap position token's full travel.
constexpr double kFlapScale = 16383;
// Brake levels of the toe brakes' events: -16384 released, +16384 full.
constexpr double kBrakeScale = 16384;
// Aileron trim: token 785's full 0.1745 rad stands for half the aileron.
constexpr double kTrimPerRadian = 0.5 / 0.174533;
constexpr double kKgPerPound = 0.45359237;

// The attitude hold: stick per degree of error, per degree a second of
// rate, and the trim it finds over time.
constexpr double kPitchGain = 0.06, kPitchRateGain = 0.08, kPitchTrimRate = 0.02;
constexpr double kBankGain = 0.035, kBankRateGain = 0.06, kBankStick = 0.6;

// What is read back each tick, in this order (state_).
enum : int {
  kVc,
  kTheta,
  kPhi,
  kPsi,
  kAlpha,
  kWow,
  kAgl,
  kHdot,
  kDistance,
  kWeight,
  kFlapNorm,
  kFlapDeg,
  kP,
  kQ,
  kU,
  kRho,
  kStateCount
};
constexpr std::string_view kGets[kStateCount] = {
    "velocities/vc-kts",        "attitude/theta-deg",   "attitude/phi-deg",
    "attitude/psi-deg",         "aero/alpha-deg",       "gear/wow",
    "position/h-agl-ft",        "velocities/h-dot-fps", "position/distance-from-start-mag-mt",
    "inertia/weight-lbs",       "fcs/flap-pos-norm",    "fcs/flap-pos-deg",
    "velocities/p-rad_sec",     "velocities/q-rad_sec", "velocities/u-fps",
    "atmosphere/rho-slugs_ft3",
};
// What is set each tick, in this order; the fuel tanks in the model's order.
constexpr std::string_view kSets[] = {
    "fcs/thrust-left-lbs",
    "fcs/thrust-right-lbs",
    "fcs/elevator-cmd-norm",
    "fcs/aileron-cmd-norm",
    "fcs/rudder-cmd-norm",
    "fcs/steer-cmd-norm",
    "fcs/flap-cmd-norm",
    "fcs/left-brake-cmd-norm",
    "fcs/right-brake-cmd-norm",
    "fcs/roll-trim-cmd-norm",
    "inertia/pointmass-weight-lbs[2]",
    "inertia/pointmass-weight-lbs[3]",
    "inertia/pointmass-weight-lbs[4]",
    "inertia/pointmass-weight-lbs[5]",
};
constexpr int kSetCount = static_cast<int>(std::size(kSets));
constexpr std::string_view kTimeGet = "get simulation/sim-time-sec\n";

// Tokens the flight writes, in output order.
enum : int { kOutAirspeed, kOutPitch, kOutBank, kOutStall, kOutFlaps, kOutOnGround, kOutCount };
constexpr uint32_t kOutputTokens[kOutCount] = {tok::airspeed_kt,   tok::pitch_deg,
                                               tok::bank_deg,      tok::stall_warning,
                                               tok::flap_position, tok::controls_active};
constexpr std::string_view kWeightExpression = "(A:Total Weight,kg)";

// The flap handle's detents (0, 8192 and 16383 of token 328) command the
// surface to UP, 1 (9525 of 16383: 20.35 degrees) and 2 (35 degrees), as
// fractions of its travel; between detents the command is interpolated.
double flap_command(double handle) {
  constexpr double kDetent = 8192, kOne = 9525 / kFlapScale;
  if (!std::isfinite(handle) || handle <= 0) return 0;
  if (handle >= kFlapScale) return 1;
  if (handle <= kDetent) return kOne * handle / kDetent;
  return kOne + (1 - kOne) * (handle - kDetent) / (kFlapScale - kDetent);
}

double finite_or_zero(double x) { return std::isfinite(x) ? x : 0.0; }
double unit(double x) { return std::clamp(finite_or_zero(x), -1.0, 1.0); }

uint64_t bits_of(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

double JsbsimFlight::thrust(double shaft_power, double prop_rpm, double blade_angle,
                            double speed_fps, double density) {
  if (!(shaft_power > 0) || !(prop_rpm > 0) || !(density > 0)) return 0;
  if (blade_angle >= kFeatheredBlade) return 0;
  const double power = shaft_power * kFootPoundsPerShp;  // ft lbf/s
  // Static thrust by momentum theory, T = (2 rho A (FM P)^2)^(1/3); once
  // moving, no more than the power the propeller turns into thrust at that
  // speed.
  const double fm_power = kFigureOfMerit * power;
  const double static_thrust = std::cbrt(2 * density * kPropDiskArea * fm_power * fm_power);
  double pull = static_thrust;
  if (speed_fps > 1) pull = std::min(static_thrust, kPropEfficiency * power / speed_fps);
  pull *= std::min(1.0, prop_rpm / kMinPropRpm);
  if (blade_angle >= kFineBlade) return pull;
  if (blade_angle >= 0) return pull * blade_angle / kFineBlade;
  return -static_thrust * kReverseShare * std::min(1.0, blade_angle / kFullReverseBlade) *
         std::min(1.0, prop_rpm / kMinPropRpm);
}

JsbsimFlight::JsbsimFlight(const std::string& program, const std::string& aircraft_dir) {
  if (!link_.start(program, aircraft_dir, "vintra", kFlightRateHz, why_)) return;
  // Every property once, before the first frame: JSBSim drops the rest of a
  // message after a name it does not know, so a wrong name would hang.
  std::array<std::string_view, kStateCount + kSetCount> all{};
  std::copy(std::begin(kGets), std::end(kGets), all.begin());
  std::copy(std::begin(kSets), std::end(kSets), all.begin() + kStateCount);
  if (!link_.check_properties(all, why_)) {
    link_.stop();
    return;
  }
  if (!link_.exchange("resume\n", 1, {})) why_ = link_.why();
}

void JsbsimFlight::set_controls(double elevator, double aileron, double rudder) {
  elevator_ = unit(elevator);
  aileron_ = unit(aileron);
  rudder_ = unit(rudder);
}

void JsbsimFlight::hold_attitude(double pitch_deg, double bank_deg) {
  if (!hold_) pitch_integral_ = elevator_;
  hold_ = true;
  hold_pitch_ = std::clamp(finite_or_zero(pitch_deg), -30.0, 30.0);
  hold_bank_ = std::clamp(finite_or_zero(bank_deg), -60.0, 60.0);
}

void JsbsimFlight::hold_token(uint32_t token, bool held) {
  for (int i = 0; i < kOutCount; ++i) {
    if (kOutputTokens[i] == token) {
      held_[i] = held;
      released_[i] = !held;
    }
  }
}

// The hold flies the stick like a steady pilot: towards the attitude, against
// its rate, and trimming out what stays.
void JsbsimFlight::fly_hold(double dt) {
  const double pitch_error = hold_pitch_ - state_[kTheta];
  const double q = state_[kQ] * 180 / std::numbers::pi;
  pitch_integral_ = unit(pitch_integral_ + kPitchTrimRate * pitch_error * dt);
  elevator_ = unit(kPitchGain * pitch_error - kPitchRateGain * q + pitch_integral_);
  const double bank_error = hold_bank_ - state_[kPhi];
  const double p = state_[kP] * 180 / std::numbers::pi;
  aileron_ = std::clamp(kBankGain * bank_error - kBankRateGain * p, -kBankStick, kBankStick);
}

void JsbsimFlight::write(SimState& sim, int output, double value) {
  if (held_[output]) return;
  const uint64_t bits = bits_of(value);
  if (!first_ && bits == written_[output] && sim.token(kOutputTokens[output]).bits == bits) return;
  sim.set_float(kOutputTokens[output], value);
  written_[output] = bits;
}

void JsbsimFlight::advance(SimState& sim, const AircraftModel& model) {
  if (!link_.open()) return;
  if (first_) {
    // Brake levels nobody has sent yet read 0, which is half braking on the
    // events' scale: the aircraft starts with its brakes released.
    for (const uint32_t brake : {tok::brake_left_level, tok::brake_right_level}) {
      if (sim.number(brake) == 0) sim.set_float(brake, -kBrakeScale);
    }
  }
  // A token set from outside since the flight last wrote it (a script, the
  // live panel) is held from now on, as the aircraft model holds its own.
  // The flap position is left out: the panel's flap events move it between
  // ticks, and the flight's flap drive takes it back each tick.
  for (int i = 0; !first_ && i < kOutCount; ++i) {
    const bool changed = sim.token(kOutputTokens[i]).bits != written_[i];
    if (i != kOutFlaps && changed && !released_[i]) held_[i] = true;
    released_[i] = false;
  }
  if (hold_) fly_hold(kTickSeconds);

  // The controls and forces for this tick's frames.
  double sets[kSetCount];
  for (int side = 0; side < 2; ++side) {
    const EngineState& engine = model.engine(side == 0 ? Side::Left : Side::Right);
    sets[side] = thrust(engine.shaft_power_shp, engine.prop_rpm, engine.blade_angle_rad, state_[kU],
                        state_[kRho] > 0 ? state_[kRho] : 0.0023769);
  }
  sets[2] = -elevator_;  // JSBSim's elevator command is negative with the stick back
  sets[3] = aileron_;
  sets[4] = rudder_;
  sets[5] = rudder_;  // the nose wheel steers with the pedals
  sets[6] = flap_command(sim.number(tok::flap_handle));
  sets[7] = std::clamp(
      (finite_or_zero(sim.number(tok::brake_left_level)) + kBrakeScale) / (2 * kBrakeScale), 0.0,
      1.0);
  sets[8] = std::clamp(
      (finite_or_zero(sim.number(tok::brake_right_level)) + kBrakeScale) / (2 * kBrakeScale), 0.0,
      1.0);
  sets[9] = unit(finite_or_zero(sim.number(tok::aileron_trim_rad)) * kTrimPerRadian);
  constexpr Tank kTanks[] = {Tank::LeftMain, Tank::RightMain, Tank::LeftExternal,
                             Tank::RightExternal};
  for (int i = 0; i < 4; ++i) sets[10 + i] = std::max(0.0, model.fuel(kTanks[i]));

  // First frame: the state the last tick's frames left, and this tick's
  // controls; then the two frames more.
  std::size_t size = 0;
  const auto append = [&](const char* format, std::string_view name, double value) {
    const int n = std::snprintf(message_.data() + size, message_.size() - size, format,
                                static_cast<int>(name.size()), name.data(), value);
    if (n > 0) size = std::min(message_.size() - 1, size + static_cast<std::size_t>(n));
  };
  for (std::string_view name : kGets) append("get %.*s\n", name, 0.0);
  for (int i = 0; i < kSetCount; ++i) append("set %.*s %.9g\n", kSets[i], sets[i]);
  std::array<double, kStateCount> got{};
  bool ok = link_.exchange(std::string_view(message_.data(), size), kStateCount + kSetCount, got);
  for (int frame = 1; ok && frame < kFlightFramesPerTick; ++frame) {
    double time = 0;
    ok = link_.exchange(kTimeGet, 1, std::span<double>(&time, 1));
  }
  if (!ok) {
    // The tokens keep what the flight last wrote; the panel ticks on.
    why_ = link_.why();
    std::cerr << "flight stopped: " << why_ << "; the aircraft stays where it was\n";
    return;
  }
  for (int i = 0; i < kStateCount; ++i) state_[i] = finite_or_zero(got[i]);

  // What the pilot sees of it.
  const bool on_ground = state_[kWow] > 0.5;
  const bool stalling = !on_ground && state_[kAlpha] >= kStallWarningAlpha;
  if (on_ground && state_[kVc] < 5) roll_start_ = state_[kDistance];
  if (was_on_ground_ && !on_ground && state_[kVc] > 40) {
    liftoff_kt_ = state_[kVc];
    liftoff_m_ = state_[kDistance] - roll_start_;
  }
  if (stalling && !was_stalling_) {
    stall_kt_ = state_[kVc];
    stall_flaps_ = state_[kFlapDeg];
  }
  was_on_ground_ = on_ground;
  was_stalling_ = stalling;

  write(sim, kOutAirspeed, state_[kVc]);
  write(sim, kOutPitch, state_[kTheta]);
  write(sim, kOutBank, state_[kPhi]);
  write(sim, kOutStall, stalling ? 1.0 : 0.0);
  write(sim, kOutFlaps, std::clamp(state_[kFlapNorm], 0.0, 1.0) * kFlapScale);
  write(sim, kOutOnGround, on_ground ? 1.0 : 0.0);
  if (sim.calculator(kWeightExpression) != state_[kWeight] * kKgPerPound) {
    sim.set_calculator(kWeightExpression, state_[kWeight] * kKgPerPound);
  }
  first_ = false;
}

double JsbsimFlight::quantity(FlightQuantity quantity) const {
  switch (quantity) {
    case FlightQuantity::Airspeed:
      return state_[kVc];
    case FlightQuantity::Altitude:
      return state_[kAgl];
    case FlightQuantity::Climb:
      return state_[kHdot] * 60;
    case FlightQuantity::Pitch:
      return state_[kTheta];
    case FlightQuantity::Bank:
      return state_[kPhi];
    case FlightQuantity::Heading:
      return state_[kPsi];
    case FlightQuantity::Alpha:
      return state_[kAlpha];
    case FlightQuantity::Distance:
      return state_[kDistance];
    case FlightQuantity::OnGround:
      return state_[kWow] > 0.5 ? 1.0 : 0.0;
    case FlightQuantity::Flaps:
      return state_[kFlapDeg];
    case FlightQuantity::LiftoffSpeed:
      return liftoff_kt_;
    case FlightQuantity::LiftoffDistance:
      return liftoff_m_;
    case FlightQuantity::StallSpeed:
      return stall_kt_;
    case FlightQuantity::StallFlaps:
      return stall_flaps_;
    case FlightQuantity::Weight:
      return state_[kWeight] * kKgPerPound;
    case FlightQuantity::Count:
      break;
  }
  return 0;
}

// JSBSim where setup.sh puts it, or where Debian's package does; an explicit
// program in PANELHOST_JSBSIM goes first (an empty one: no flight).
std::unique_ptr<FlightDynamics> start_flight(std::string& why) {
  namespace fs = std::filesystem;
  std::string program;
  if (const char* env = std::getenv("PANELHOST_JSBSIM"); env != nullptr) {
    program = env;
  } else {
    for (const char* candidate : {"/opt/jsbsim/JSBSim", "/usr/games/JSBSim"}) {
      if (access(candidate, X_OK) == 0) {
        program = candidate;
        break;
      }
    }
  }
  if (program.empty() || access(program.c_str(), X_OK) != 0) {
    why =
        "no flight: JSBSim is not installed (scripts/setup.sh puts it in /opt/jsbsim); the "
        "aircraft stays on the ground";
    return nullptr;
  }
  std::string aircraft = PANELHOST_AIRCRAFT_DIR;
  if (const char* env = std::getenv("PANELHOST_AIRCRAFT"); env != nullptr && *env) aircraft = env;
  auto flight = std::make_unique<JsbsimFlight>(program, aircraft);
  if (!flight->ok()) {
    why = "no flight: " + flight->why() + "; the aircraft stays on the ground";
    return nullptr;
  }
  return flight;
}

}  // namespace panelhost
