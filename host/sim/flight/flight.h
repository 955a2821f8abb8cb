// The flight: JSBSim flies our airframe (aircraft/vintra/), three frames a
// panel tick (54 Hz), in lock step over its socket. Each tick the flight
// reads what the aircraft model's engines deliver (shaft power, propeller
// speed and blade angle) and turns it into each propeller's thrust, takes
// the fuel in the model's tanks as the airframe's fuel masses, the flap
// handle, the toe brakes' wheel-brake levels, the aileron trim and the
// pilot's controls (or the attitude hold), steps JSBSim, and writes back
// what the gauges read of the flight:
//
//   airspeed_kt (61)       calibrated airspeed, knots
//   pitch_deg (78)         nose up positive          standby attitude
//   bank_deg (80)          right wing down positive  standby attitude
//   stall_warning (67)     1.0 from kStallWarningAlpha up, in the air
//   flap_position (329)    flap surface, 0 to 16383, from JSBSim's flap drive
//   controls_active (60)   1.0 with weight on the wheels
//   "(A:Total Weight,kg)"  the airframe's weight with its fuel
//
// A token a script sets is held at that value until released, as with the
// aircraft model.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/sim/flight/flight_dynamics.h"
#include "host/sim/flight/jsbsim_link.h"

namespace panelhost {

// Frames of JSBSim a panel tick, and its frame rate.
inline constexpr int kFlightFramesPerTick = 3;
inline constexpr int kFlightRateHz = 18 * kFlightFramesPerTick;

class JsbsimFlight final : public FlightDynamics {
 public:
  // Starts JSBSim (`program`) on the aircraft in `aircraft_dir`; check ok().
  JsbsimFlight(const std::string& program, const std::string& aircraft_dir);
  bool ok() const { return link_.open(); }
  const std::string& why() const { return why_; }
  bool private_network() const { return link_.private_network(); }
  pid_t pid() const { return link_.pid(); }
  int port() const { return link_.port(); }

  void advance(SimState& sim, const AircraftModel& model) override;
  void set_controls(double elevator, double aileron, double rudder) override;
  void hold_attitude(double pitch_deg, double bank_deg) override;
  void release_attitude() override { hold_ = false; }
  double quantity(FlightQuantity quantity) const override;
  bool flying() const override { return link_.open(); }
  void hold_token(uint32_t token, bool held) override;
  void release_tokens() override {
    held_ = {};
    released_.fill(true);
  }

  // The thrust of one propeller, pounds (negative in reverse), from the
  // engine's shaft power (shp), propeller speed (RPM) and blade angle (rad),
  // the true airspeed along the body (ft/s) and the air's density
  // (slug/ft3).
  static double thrust(double shaft_power, double prop_rpm, double blade_angle, double speed_fps,
                       double density);

 private:
  void write(SimState& sim, int output, double value);
  void fly_hold(double dt);

  JsbsimLink link_;
  std::string why_;
  // The pilot's hands, -1 to +1.
  double elevator_ = 0, aileron_ = 0, rudder_ = 0;
  bool hold_ = false;
  double hold_pitch_ = 0, hold_bank_ = 0;
  double pitch_integral_ = 0;
  // The airframe as JSBSim last gave it, in the order of its property list.
  std::array<double, 20> state_{};
  std::array<bool, 8> held_{};
  std::array<bool, 8> released_{};  // released since the last tick: the flight's again
  std::array<uint64_t, 8> written_{};
  bool was_on_ground_ = true;
  bool was_stalling_ = false;
  double roll_start_ = 0;
  double liftoff_kt_ = 0, liftoff_m_ = 0, stall_kt_ = 0, stall_flaps_ = 0;
  bool first_ = true;
  // A tick's message, made in place.
  std::array<char, 4096> message_{};
};

}  // namespace panelhost
