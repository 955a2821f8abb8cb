// The airframe behind the panel, seen from the host: something that flies the
// aircraft one panel tick at a time from what the aircraft model's engines,
// the panel's controls and the pilot's hands give it, and writes the flight's
// tokens (airspeed, attitude, stall warning, flaps, on-ground, weight). The
// host calls advance() once per tick, after the aircraft model and before the
// gauges read. The one implementation drives JSBSim as a child process
// (host/sim/flight/flight.h); a host without it stays on the ground.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace panelhost {

class SimState;
class AircraftModel;

// What a script can read of the flight (`fly expect`, `fly until`).
enum class FlightQuantity : uint8_t {
  Airspeed,         // calibrated airspeed, knots
  Altitude,         // above the runway, feet
  Climb,            // vertical speed, feet a minute
  Pitch,            // degrees, nose up positive
  Bank,             // degrees, right wing down positive
  Heading,          // true heading, degrees
  Alpha,            // angle of attack, degrees
  Distance,         // metres from where the aircraft stood at the start
  OnGround,         // 1 with weight on the wheels
  Flaps,            // flap surface, degrees
  LiftoffSpeed,     // airspeed when the wheels last left the ground, knots
  LiftoffDistance,  // metres from where the take-off roll began to lift-off
  StallSpeed,       // airspeed when the stall warning last came on, knots
  StallFlaps,       // flap surface then, degrees
  Weight,           // total weight, kilograms
  Count,
};

struct FlightQuantityName {
  std::string_view name;
  FlightQuantity quantity;
};
// clang-format off
inline constexpr std::array<FlightQuantityName, static_cast<int>(FlightQuantity::Count)>
    kFlightQuantities = {{
        {"airspeed_kt",      FlightQuantity::Airspeed},
        {"altitude_ft",      FlightQuantity::Altitude},
        {"climb_fpm",        FlightQuantity::Climb},
        {"pitch_deg",        FlightQuantity::Pitch},
        {"bank_deg",         FlightQuantity::Bank},
        {"heading_deg",      FlightQuantity::Heading},
        {"alpha_deg",        FlightQuantity::Alpha},
        {"distance_m",       FlightQuantity::Distance},
        {"on_ground",        FlightQuantity::OnGround},
        {"flaps_deg",        FlightQuantity::Flaps},
        {"liftoff_kt",       FlightQuantity::LiftoffSpeed},
        {"liftoff_m",        FlightQuantity::LiftoffDistance},
        {"stall_kt",         FlightQuantity::StallSpeed},
        {"stall_flaps_deg",  FlightQuantity::StallFlaps},
        {"weight_kg",        FlightQuantity::Weight},
    }};
// clang-format on

inline std::optional<FlightQuantity> flight_quantity(std::string_view name) {
  for (const FlightQuantityName& entry : kFlightQuantities) {
    if (entry.name == name) return entry.quantity;
  }
  return std::nullopt;
}

class FlightDynamics {
 public:
  virtual ~FlightDynamics() = default;
  // One panel tick of flight.
  virtual void advance(SimState& sim, const AircraftModel& model) = 0;
  // The pilot's hands, each -1 to +1: elevator (+1 stick fully back, nose
  // up), ailerons (+1 right wing down), rudder (+1 right pedal, nose right).
  // Values outside are limited; a value that is no number counts as 0.
  virtual void set_controls(double elevator, double aileron, double rudder) = 0;
  // A simple attitude hold flies the elevator and ailerons to the pitch and
  // bank given (degrees) until it is turned off; the rudder stays the pilot's.
  virtual void hold_attitude(double pitch_deg, double bank_deg) = 0;
  virtual void release_attitude() = 0;
  virtual double quantity(FlightQuantity quantity) const = 0;
  // False once the flight stopped (JSBSim ended or stopped answering); the
  // panel then stays where the flight left it.
  virtual bool flying() const = 0;
  // A token a script set is held at its value (not written by the flight)
  // until released.
  virtual void hold_token(uint32_t token, bool held) = 0;
  virtual void release_tokens() = 0;
};

// Starts the flight: JSBSim as a child process, its socket reachable by this
// process alone. Null when there is no flight, with the reason in `why`.
std::unique_ptr<FlightDynamics> start_flight(std::string& why);

}  // namespace panelhost
