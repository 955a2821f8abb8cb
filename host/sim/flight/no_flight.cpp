// The Windows build of the host has no flight: JSBSim runs as a child
// process of the Linux host only.
#include "host/sim/flight/flight_dynamics.h"

namespace panelhost {

std::unique_ptr<FlightDynamics> start_flight(std::string& why) {
  why = "no flight: this panelhost flies only on Linux; the aircraft stays on the ground";
  return nullptr;
}

}  // namespace panelhost
