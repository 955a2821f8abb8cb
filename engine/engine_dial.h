// What every engine dial shares: the needle, bitmap 9000 (124 × 15) turning
// about its own point (7,7) at the dial's centre, drawn smoothed and lit by the
// panel's night lighting (draw flags 0x4083); and a mouse list with no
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
          .draw_flags = 0x4083,
          .source = {.token = {.id = token}, .update = update},
          .table = table,
          .table_count = N};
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
