// The needle every engine dial shares: bitmap 9000 (124 × 15) turning about
// its own point (7,7) at the dial's centre, drawn smoothed and lit by the
// panel's night lighting (draw flags 0x4083).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/gauge_model.h"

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

}  // namespace vintra
