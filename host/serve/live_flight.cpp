// The pilot's hands at the live panel: the page's keyboard and gamepad
// (web/flight.js) send {"type":"fly","elevator":E,"aileron":A,"rudder":R},
// each a number from -1 to +1, whenever they change. The flight takes them
// at the next tick, and a recording gets the same `fly controls` line a
// script would use.
#include <cmath>
#include <cstdio>

#include "host/serve/live_panel.h"

namespace panelhost::serve {

PageReply LivePanel::fly(const Json& message) {
  PageReply reply;
  std::array<double, 3> hands{};
  constexpr const char* kNames[] = {"elevator", "aileron", "rudder"};
  for (int i = 0; i < 3; ++i) {
    const auto it = message.find(kNames[i]);
    if (it == message.end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
        std::fabs(it->get<double>()) > 1) {
      reply.message = error(std::string(kNames[i]) + " must be a number from -1 to 1");
      return reply;
    }
    // Hundredths: what the recording keeps is what the flight gets.
    hands[i] = std::round(it->get<double>() * 100) / 100;
  }
  FlightDynamics* flight = host_.flight();
  if (flight == nullptr) {
    reply.message = error("no flight: the aircraft stays on the ground (JSBSim is not running)");
    return reply;
  }
  if (hands == flown_) return reply;
  flown_ = hands;
  record_pending_ticks();
  flight->set_controls(hands[0], hands[1], hands[2]);
  char line[96];
  std::snprintf(line, sizeof line, "fly controls %.2f %.2f %.2f", hands[0], hands[1], hands[2]);
  record(line);
  return reply;
}

}  // namespace panelhost::serve
