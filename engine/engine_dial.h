// What every engine dial shares: the needle, bitmap 9000 (124 × 15) turning
// about its own point (7,7) at the dial's centre, drawn smoothed and lit by the
// panel's night lighting (kDrawLitSmooth); and a mouse list with no
// clickable area, only a formatted tooltip over the whole gauge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/gauge_model.h"
#include "core/module_frame.h"

namespace vintra {

template <std::size_t N>
constexpr panel::Element dial_needle(panel::PixelPoint centre, uint32_t token,
                                     panel::UpdateCallback update,
                                     const panel::NonlinearityEntry (&table)[N],
                                     const panel::FailureEntry* failure) {
  return {.kind = panel::ElementKind::Needle,
          .resource_id = 9000,
          .position = centre,
          .pivot = {7, 7},
          .failure = failure,
          .draw_flags = panel::kDrawLitSmooth,
          .source = {.token = {.id = token}, .update = update},
          .table = table,
          .table_count = N};
}

// The needle of a dial that needs panel power (gas generator, torque): while
// powered it follows v. A power loss puts the side's `state` at `unpowered`
// and sinks the needle by `step` a tick to its lower stop; once power is back
// the needle climbs by `step` a tick until it is within a step of v, and then
// `state` returns to 0 and the needle follows v from the next tick. Returns
// the needle's new value.
template <typename State>
double powered_needle(double& display, State& state, State unpowered, bool powered, double v,
                      double step, double lower_stop) {
  if (powered) {
    if (state != unpowered) {
      display = v;
    } else if (v - step > display) {
      display += step;
    } else {
      state = 0;  // climbed back: follows v from the next tick
    }
  } else {
    state = unpowered;
    if (display > lower_stop) display -= step;
  }
  if (display < lower_stop) display = lower_stop;
  return display;
}

struct DialMouse {
  panel::MouseRect rects[4];
};

constexpr DialMouse dial_tooltip(const char* format, const panel::MouseArgument* args) {
  return {{
      panel::mouse_parent({0, 0, 0, 0}, 0),
      panel::mouse_formatted_tooltip(format, args),
      panel::mouse_end_parent(),
      panel::mouse_end(),
  }};
}

}  // namespace vintra
