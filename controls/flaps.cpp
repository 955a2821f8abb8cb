// Flap switch "Vintra Flapswitch" and flap position indicator "Vintra Flap
// Position Indicator".
//
// The switch is a three-position lever (UP, 1, 2). Its upper half sends flap
// event 65759, its lower half 65758; the simulator moves its flap handle
// (token 328, 0 = up to 16383 = full) and the switch shows the lever image of
// the detent the handle rests in. A change of token 892 while the lever rests
// at 1 or 2 makes that lever image blink out for three ticks.
//
// The indicator moves a strip carrying the labels 2, 1 and UP behind its
// window in proportion to the flap position (token 329, same scale). The
// strip is shown only while the flaps rest near one of the three positions
// and the annunciator has derived no flap command (`flap_command`); otherwise
// the window shows the striped field of its background.
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/numeric.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace switch_ids = el::flapswitch;
namespace indicator_ids = el::flap_indicator;

// Blink state of the lever after a change of token 892: below 6 while the
// lever image is blinked out (it runs up in steps of 2), otherwise the value
// of token 892 last taken. 6 while the handle is fully up.
uint8_t flap_lever_blink_counter = 6;
// 1 while the indicator's strip is to be shown; set by the strip's update
// callback, acted on by the indicator's service callback of the next tick.
int32_t flap_pointer_visible = 0;

TokenRecord flap_handle_var = {.id = tok::flap_handle};  // 0 = up, 16383 = full
// On/off; only its changes matter.
TokenRecord flap_blink_source_var = {.id = tok::boost_pump_2_right};

// Handle detents, on the 0 to 16384 scale; the bounds of the middle detent
// are strict.
constexpr double kMiddleDetentLow = 8186;
constexpr double kMiddleDetentHigh = 8196;
constexpr double kFullDetent = 16383;

// Strip position a = 16384 − flap position; the strip is in a display window
// above 15593 (UP), between 6269 and 7449 (1) or below 790 (2), all strict.
constexpr double kStripRange = 16384;
constexpr bool in_display_window(double a) {
  return a > 15593 || (a > 6269 && a < 7449) || a < 790;
}
static_assert(in_display_window(16384 - 790) && !in_display_window(16384 - 791));
static_assert(in_display_window(16384 - 9525) && !in_display_window(16384 - 8935));
static_assert(in_display_window(16384 - 15595) && !in_display_window(16384 - 15594));

// After the detent's lever image has been shown: a change of token 892
// hides it for three ticks (the counter runs through the old value + 2, 4
// and 6), and the fourth tick shows it and takes the new value.
void blink_step(Element* background, uint32_t lever) {
  lookup_var(&flap_blink_source_var);
  const double t = flap_blink_source_var.value;
  if (flap_lever_blink_counter == t) return;
  if (flap_lever_blink_counter < 6) {
    flap_lever_blink_counter += 2;
    hide_element(background, lever);
  } else {
    show_element(background, lever);
    // Truncated to an integer, then kept in the counter's eight bits.
    flap_lever_blink_counter = static_cast<uint8_t>(saturating_truncate<int32_t>(t));
  }
}

void PANEL_CALL flapswitch_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  Element* background = background_of(gauge);
  lookup_var(&flap_handle_var);
  const double v = flap_handle_var.value;
  if (v == 0) {
    show_element(background, switch_ids::lever_up);
    hide_element(background, switch_ids::lever_one);
    hide_element(background, switch_ids::lever_full);
    flap_lever_blink_counter = 6;
  } else if (v > kMiddleDetentLow && v < kMiddleDetentHigh) {
    hide_element(background, switch_ids::lever_up);
    show_element(background, switch_ids::lever_one);
    hide_element(background, switch_ids::lever_full);
    blink_step(background, switch_ids::lever_one);
  } else if (v >= kFullDetent) {
    hide_element(background, switch_ids::lever_up);
    hide_element(background, switch_ids::lever_one);
    show_element(background, switch_ids::lever_full);
    blink_step(background, switch_ids::lever_full);
  }
  // Between the detents the lever image of the last detent stays.
}

int32_t PANEL_CALL flap_upper_click(PointerRecord*, uint32_t) {
  trigger_key_event(key::flap_handle_up, 0);
  return 0;
}

int32_t PANEL_CALL flap_lower_click(PointerRecord*, uint32_t) {
  trigger_key_event(key::flap_handle_down, 0);
  return 0;
}

// The strip's vertical value: 16384 with the flaps up (UP in the window),
// about 6860 at flaps 1, 0 at full flaps (2).
double PANEL_CALL flap_pointer_update(Element* element) {
  const double a = kStripRange - element->source_y.token.value;
  flap_pointer_visible = in_display_window(a) && flap_command == 0 ? 1 : 0;
  return a;
}

void PANEL_CALL flap_indicator_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  show_element_if(background_of(gauge), indicator_ids::label_strip, flap_pointer_visible == 1);
}

constexpr Element lever_icon(PixelPoint position, uint32_t draw_flags) {
  return {.kind = ElementKind::Icon,
          .resource_id = 3016,
          .position = position,
          .draw_flags = draw_flags,
          .icon_mode = 3};
}

// clang-format off
constinit ElementChain flapswitch_chain{&flapswitch_gauge, {
    {switch_ids::switch_face, static_image(3010, kDrawLitImage)},  // 0: switch face, UP / 1 / 2
    {switch_ids::lever_full, lever_icon({1, 174}, kDrawLitHidden)},  // 1: lever at 2 (full flaps)
    {switch_ids::lever_one, lever_icon({2, 127}, kDrawLitHidden)},  // 2: lever at 1
    {switch_ids::lever_up, lever_icon({2, 77}, kDrawLitImage)},  // 3: lever at UP
}};
// clang-format on
static_assert(std::size(flapswitch_chain.elements) == switch_ids::kCount);

constexpr FailureEntry kPointerFailure[] = {{20, 3, 0}, {}};

// clang-format off
constinit ElementChain flap_indicator_chain{&flap_indicator_gauge, {
    {indicator_ids::window, static_image(3026, kDrawLitImage)},  // 0: FLAPS window with a striped field
    {indicator_ids::label_strip, Element{.kind = ElementKind::Moving,  // 1: label strip behind window 3033
                                         .resource_id = 3032,
                                         .position = {16, 62},
                                         .failure = kPointerFailure,
                                         .draw_flags = kDrawLitHidden,
                                         .source = {.token = {.id = 0}, .minimum = 0, .maximum = 0},
                                         .source_y = {.token = {.id = tok::flap_position}, .update = flap_pointer_update,
                                                      .minimum = 0, .maximum = 16384}}},
}};
// clang-format on
static_assert(std::size(flap_indicator_chain.elements) == indicator_ids::kCount);

constexpr MouseRect kFlapswitchMouse[] = {
    mouse_parent({0, 0, 0, 0}, 0xab25),
    // UP half, then the half with 1 and 2.
    mouse_child({0, 0, 178, 113}, kCursorDownArrow, kMouseLeftSingle, flap_upper_click),
    mouse_child({0, 114, 178, 113}, kCursorUpArrow, kMouseLeftSingle, flap_lower_click),
    mouse_end_parent(),
    mouse_end(),
};

constexpr MouseRect kFlapIndicatorMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_help_tooltip(0x3010),
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader flapswitch_gauge = gauge_record("Vintra Flapswitch", flapswitch_chain.list,
                                                      57, kFlapswitchMouse, flapswitch_service);
constinit GaugeHeader flap_indicator_gauge =
    gauge_record("Vintra Flap Position Indicator", flap_indicator_chain.list, 23,
                 kFlapIndicatorMouse, flap_indicator_service);

}  // namespace vintra
