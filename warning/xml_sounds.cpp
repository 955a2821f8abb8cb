// "Vintra XML sounds": an invisible gauge that plays the switch click
// "sound\qmrt_rsw_cl2.wav" whenever one of fifteen watched tokens changes its
// whole-number value, so switches the panel itself does not draw still click.
// Reads tokens 14, 10, 368, 619, 11, 621, 13, 905, 141, 904, 565, 575, 364,
// 740 and 848; writes nothing but sounds.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/numeric.h"
#include "core/panel_service.h"
#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::xml_sounds;

constexpr std::size_t kWatchedCount = 15;

// Each watched token's value at the snapshot or its last change, truncated
// towards zero.
int32_t watched_last_values[kWatchedCount] = {};
// 1 once the snapshot has been taken; never reset.
int32_t watch_ready = 0;

// In the order in which they are compared, so that several changes in one
// tick click in this order.
TokenRecord watched_vars[kWatchedCount] = {
    {.id = tok::sound_switch_14},
    {.id = tok::sound_switch_10},
    {.id = tok::sound_switch_368},
    {.id = tok::sound_switch_619},
    {.id = tok::sound_switch_11},
    {.id = tok::sound_switch_621},
    {.id = tok::pitot_heat},
    {.id = tok::sound_switch_905},
    {.id = tok::inertia_separator_left},
    {.id = tok::sound_switch_904},
    {.id = tok::sound_switch_565},
    {.id = tok::sound_switch_575},
    {.id = tok::battery},
    {.id = tok::sound_switch_740},
    {.id = tok::sound_switch_848},
};
static_assert(std::size(watched_vars) == std::size(watched_last_values));

constexpr const char* kSwitchClick = "sound\\qmrt_rsw_cl2.wav";

// A value the stored integer cannot hold (NaN, or beyond 32 bits) is stored
// as its nearest end and so keeps differing, like a fractional value.
int32_t whole_part(double value) { return saturating_truncate<int32_t>(value); }

void PANEL_CALL xml_sounds_service(GaugeHeader*, uint32_t phase, uint32_t) {
  if (phase == kPhasePreInitialize) {
    // A panel reload keeps the first snapshot, so changes made meanwhile
    // click once each at the next tick.
    if (watch_ready >= 1) return;
    for (std::size_t i = 0; i < kWatchedCount; ++i) {
      lookup_var(&watched_vars[i]);
      watched_last_values[i] = whole_part(watched_vars[i].value);
    }
    watch_ready = 1;
  } else if (phase == kPhasePreUpdate) {
    if (watch_ready != 1) return;
    for (TokenRecord& token : watched_vars) lookup_var(&token);
    for (std::size_t i = 0; i < kWatchedCount; ++i) {
      // A value with a fractional part never equals its truncation, so it
      // clicks at every tick until it is whole again.
      if (static_cast<double>(watched_last_values[i]) != watched_vars[i].value) {
        play_click(kSwitchClick);
        watched_last_values[i] = whole_part(watched_vars[i].value);
      }
    }
  }
}

// clang-format off
constinit ElementChain xml_sounds_chain{&xml_sounds_gauge, {
    {ids::placeholder, static_image(3020, kDrawTransparent)},  // 0: single-pixel placeholder
}};
// clang-format on
static_assert(std::size(xml_sounds_chain.elements) == ids::kCount);

constexpr MouseRect kXmlSoundsMouse[] = {
    mouse_parent({0, 0, 0, 0}, 0),
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader xml_sounds_gauge = gauge_record("Vintra XML sounds", xml_sounds_chain.list, 0,
                                                      kXmlSoundsMouse, xml_sounds_service);

}  // namespace vintra
