// Throttle quadrant "Vintra Throttle": the power, propeller and condition levers
// of both engines, each a slider image that follows the simulator's lever, and
// drag strips over which the pointer sets a lever by its position (click or
// drag). This file holds the gauge's records and its service callback; the
// power levers with their reverse range and lockout are in power_levers.cpp,
// the propeller levers with automatic feathering and the condition levers in
// propeller_condition.cpp.
//
// Reads tokens 128 / 163 (power levers, −4920 to 16384), 129 / 164 (propeller
// levers, −4096 to 16384), 130 / 165 (condition levers, 0 cut-off, 164 run),
// 61 (reverse lockout value) and the annunciator's oil-pressure light states;
// writes `reverse_setting_left` / `reverse_setting_right` for the BETA lights;
// sends the lever key events.
#include "quadrant/throttle.h"

#include <cstdint>
#include <iterator>

#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;

// The lever images are hidden from the start except the forward ones.
constexpr uint32_t kShownLever = kDrawLitImage;
constexpr uint32_t kHiddenLever = kDrawLitHidden;

void PANEL_CALL throttle_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  switch (phase) {
    case kPhasePreInitialize:
      propeller_pre_initialize();
      break;
    case kPhasePreUpdate:
      lookup_var(&power_lever_left_var);
      lookup_var(&power_lever_right_var);
      lookup_var(&prop_lever_left_var);
      lookup_var(&prop_lever_right_var);
      lookup_var(&condition_lever_left_var);
      lookup_var(&condition_lever_right_var);
      power_lever_steps(background_of(gauge));
      propeller_steps();
      break;
    default:
      break;
  }
}

// One axis of a lever slider: its token, pixels per unit of value and the
// callback giving the value.
constexpr ElementSource axis(uint32_t token, double scale, UpdateCallback callback) {
  return {.token = {.id = token}, .update = callback, .scale = scale};
}

// Lever sliders: the condition levers also step sideways (x), the others
// only move up and down.
constexpr Element lever_xy(int32_t bitmap, PixelPoint position, uint32_t draw_flags,
                           ElementSource x, ElementSource y) {
  return {.kind = ElementKind::Slider,
          .resource_id = bitmap,
          .position = position,
          .draw_flags = draw_flags,
          .source = x,
          .source_y = y};
}
constexpr Element lever_y(int32_t bitmap, PixelPoint position, uint32_t draw_flags,
                          ElementSource y) {
  return lever_xy(bitmap, position, draw_flags, {}, y);
}

// clang-format off
constinit ElementChain throttle_chain{&throttle_gauge, {
    // 0: quadrant
    static_image(1090, kDrawLitImage),
    // 1: right condition lever, out of the cut-off gate to the left
    lever_xy(2026, {408, 220}, kShownLever,
             axis(tok::condition_lever_right, -10.0, right_condition_gate),
             axis(tok::condition_lever_right, -0.6, right_condition_position)),
    // 2: left condition lever, out of the gate to the right
    lever_xy(2020, {323, 220}, kShownLever,
             axis(tok::condition_lever_left, 12.0, left_condition_gate),
             axis(tok::condition_lever_left, -0.6, left_condition_position)),
    // 3, 4: right and left propeller levers
    lever_y(2014, {264, 232}, kShownLever, axis(tok::prop_lever_right, -0.012, right_prop_image)),
    lever_y(2008, {202, 232}, kShownLever, axis(tok::prop_lever_left, -0.012, left_prop_image)),
    // 5, 6: right and left power levers, lower reverse stage
    lever_y(2002, {113, 190}, kHiddenLever,
            axis(tok::power_lever_right, -0.038, right_lower_reverse_image)),
    lever_y(1096, {24, 190}, kHiddenLever,
            axis(tok::power_lever_left, -0.038, left_lower_reverse_image)),
    // 7, 8: right and left power levers, upper reverse stage
    lever_y(2002, {113, 225}, kHiddenLever,
            axis(tok::power_lever_right, -0.01171, right_upper_reverse_image)),
    lever_y(1096, {24, 225}, kHiddenLever,
            axis(tok::power_lever_left, -0.01171, left_upper_reverse_image)),
    // 9, 10: right and left power levers, forward range
    lever_y(2002, {113, 190}, kShownLever,
            axis(tok::power_lever_right, -0.0116, right_forward_image)),
    lever_y(1096, {24, 190}, kShownLever, axis(tok::power_lever_left, -0.0116, left_forward_image)),
}};
// clang-format on
static_assert(std::size(throttle_chain.elements) == kThrottleElementCount);
static_assert(kLeftForward + 1 == kThrottleElementCount);

constexpr MouseRect kThrottleMouse[] = {
    mouse_parent({0, 0, 0, 0}, 0xab6d),
    mouse_parent({92, 0, 35, 243}),
    mouse_help_tooltip(0x31a0),
    mouse_child({0, 0, 35, 243}, kCursorHand, kMouseLeftDragging, both_power_forward),
    mouse_end_parent(),
    mouse_parent({24, 0, 67, 243}),
    mouse_help_tooltip(0x31a1),
    mouse_child({0, 0, 67, 243}, kCursorUpArrow, kMouseLeftDragging, left_power_forward),
    mouse_end_parent(),
    mouse_parent({128, 0, 66, 243}),
    mouse_help_tooltip(0x31a2),
    mouse_child({0, 0, 66, 243}, kCursorUpArrow, kMouseLeftDragging, right_power_forward),
    mouse_end_parent(),
    mouse_parent({24, 244, 170, 196}, 0xab6c),  // reverse range
    mouse_child({68, 0, 35, 67}, kCursorUpArrow, kMouseLeftDragging, both_power_upper_reverse),
    mouse_child({0, 0, 67, 67}, kCursorUpArrow, kMouseLeftDragging, left_power_upper_reverse),
    mouse_child({104, 0, 66, 67}, kCursorUpArrow, kMouseLeftDragging, right_power_upper_reverse),
    mouse_child({68, 68, 35, 128}, kCursorDownArrow, kMouseLeftDragging, both_power_lower_reverse),
    mouse_child({0, 68, 67, 128}, kCursorDownArrow, kMouseLeftDragging, left_power_lower_reverse),
    mouse_child({104, 68, 66, 128}, kCursorDownArrow, kMouseLeftDragging,
                right_power_lower_reverse),
    mouse_end_parent(),
    mouse_parent({243, 0, 36, 370}),
    mouse_help_tooltip(0x3198),
    mouse_child({0, 50, 36, 320}, kCursorHand, kMouseLeftDragging, both_prop_levers),
    mouse_end_parent(),
    mouse_parent({202, 0, 40, 370}),
    mouse_help_tooltip(0x3199),
    mouse_child({0, 50, 40, 320}, kCursorHand, kMouseLeftDragging, left_prop_lever),
    mouse_end_parent(),
    mouse_parent({280, 0, 41, 370}),
    mouse_help_tooltip(0x319a),
    mouse_child({0, 50, 41, 320}, kCursorHand, kMouseLeftDragging, right_prop_lever),
    mouse_end_parent(),
    mouse_parent({326, 120, 204, 315}, 0xad05),  // condition levers
    mouse_child({0, 10, 71, 170}, kCursorHand, kMouseLeftDragging, left_condition_lever),
    mouse_child({74, 10, 71, 170}, kCursorHand, kMouseLeftDragging, right_condition_lever),
    mouse_end_parent(),
    mouse_end_parent(),
    mouse_end(),
};

constexpr int count_drag_strips(const MouseRect* list) {
  int count = 0;
  for (; list->kind != MouseKind::End; ++list) {
    if (list->kind == MouseKind::Child && list->mouse_flags == kMouseLeftDragging) ++count;
  }
  return count;
}
static_assert(count_drag_strips(kThrottleMouse) == 14);

}  // namespace

constinit GaugeHeader throttle_gauge =
    gauge_record("Vintra Throttle", throttle_chain.list, 155, kThrottleMouse, throttle_service);

}  // namespace vintra
