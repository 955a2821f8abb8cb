// Starter panel "Vintra Starter Panel": for each engine (ENGINE LH = engine
// 1, ENGINE RH = engine 2) a three-position start switch, START (lever up) /
// OFF (centred) / MAN. IGNITION (lever down), under a hinged guard. Face
// bitmap 2086 (232 x 124) shows both levers at OFF.
//
// While a switch stands at START or MAN. IGNITION and panel power (shared
// token 769) reads exactly 1.0, the gauge sends that position's key event on
// every update: 65932 / 65938 with 1 for START, 65930 / 65936 with 0 for
// MAN. IGNITION. Clicking the switch back to OFF sends 65932 / 65938 with 0
// once, powered or not. Writes `manual_ignition_left` / `_right`, which the
// annunciator's IGN START lights read: set by a click to MAN. IGNITION,
// cleared by a click to OFF, kept through a move to START.
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::starter_panel;

// Switch positions.
constexpr uint8_t kOff = 0;
constexpr uint8_t kStart = 1;
constexpr uint8_t kManualIgnition = 2;

int32_t start_guard_open_left = 0;
int32_t start_guard_open_right = 0;
uint8_t start_switch_left = kOff;
uint8_t start_switch_right = kOff;

struct StarterSide {
  int32_t& guard_open;
  uint8_t& start_switch;
  int32_t& manual_ignition;
  uint32_t lever_start, lever_manual, guard;
  KeyEventId start_event;   // with 1 every update at START, with 0 once on release
  KeyEventId manual_event;  // with 0 every update at MAN. IGNITION
  int32_t off_click_result;
};

constinit const StarterSide kSides[2] = {
    {start_guard_open_left, start_switch_left, manual_ignition_left, ids::lever_left_start,
     ids::lever_left_man_ignition, ids::guard_left, key::starter_left, key::manual_ignition_left,
     1},
    {start_guard_open_right, start_switch_right, manual_ignition_right, ids::lever_right_start,
     ids::lever_right_man_ignition, ids::guard_right, key::starter_right,
     key::manual_ignition_right, 0},
};

bool panel_powered() {
  lookup_var(&panel_power_var);
  return panel_power_var.value == 1.0;
}

void update_side(Element* background, const StarterSide& side) {
  if (side.start_switch == kStart) {
    show_element(background, side.lever_start);
    hide_element(background, side.lever_manual);
    if (panel_powered()) post_key_event(side.start_event, 1);
  } else if (side.start_switch == kManualIgnition) {
    hide_element(background, side.lever_start);
    show_element(background, side.lever_manual);
    if (panel_powered()) post_key_event(side.manual_event, 0);
  } else {
    // At OFF the face itself shows the lever.
    hide_element(background, side.lever_start);
    hide_element(background, side.lever_manual);
  }
  if (side.guard_open == 1) {
    hide_element(background, side.guard);
  } else {
    show_element(background, side.guard);
  }
}

void PANEL_CALL starter_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  Element* background = background_of(gauge);
  update_side(background, kSides[0]);
  update_side(background, kSides[1]);
}

// The guard closes only over a switch at OFF.
template <int S>
int32_t PANEL_CALL guard_click(PointerRecord*, uint32_t) {
  const StarterSide& side = kSides[S];
  if (side.guard_open == 0) {
    play_click("sound\\Click3.wav");
    side.guard_open = 1;
  } else if (side.start_switch == kOff) {
    play_click("sound\\Click3.wav");
    side.guard_open = 0;
  }
  return 0;
}

template <int S>
int32_t PANEL_CALL to_start_click(PointerRecord*, uint32_t) {
  const StarterSide& side = kSides[S];
  if (side.guard_open == 1 && (side.start_switch == kOff || side.start_switch == kManualIgnition)) {
    play_click("sound\\Click4.wav");
    side.start_switch = kStart;
  }
  return 1;
}

template <int S>
int32_t PANEL_CALL to_off_click(PointerRecord*, uint32_t) {
  const StarterSide& side = kSides[S];
  if (side.guard_open == 1 &&
      (side.start_switch == kStart || side.start_switch == kManualIgnition)) {
    play_click("sound\\Click4.wav");
    post_key_event(side.start_event, 0);
    side.manual_ignition = 0;
    side.start_switch = kOff;
  }
  return side.off_click_result;
}

template <int S>
int32_t PANEL_CALL to_manual_click(PointerRecord*, uint32_t) {
  const StarterSide& side = kSides[S];
  if (side.guard_open == 1 && (side.start_switch == kOff || side.start_switch == kStart)) {
    play_click("sound\\Click4.wav");
    side.manual_ignition = 1;
    side.start_switch = kManualIgnition;
  }
  return 1;
}

constexpr uint32_t kIconMode = 4;

constexpr Element lever(int32_t bitmap, PixelPoint position, uint32_t draw_flags) {
  return {.kind = ElementKind::Icon,
          .resource_id = bitmap,
          .position = position,
          .draw_flags = draw_flags,
          .icon_mode = kIconMode};
}

// clang-format off
constinit ElementChain starter_panel_chain{&starter_panel_gauge, {
    {ids::face, static_image(2086, kDrawLitImage)},  // 0: face, both levers at OFF
    {ids::lever_right_man_ignition, lever(9006, {170, 43}, kDrawLitHidden)},  // 1: RH lever at MAN. IGNITION
    {ids::lever_right_start, lever(9012, {170, 43}, kDrawLitImage)},  // 2: RH lever at START
    {ids::guard_right, lever(2092, {159, 36}, kDrawLitImage)},  // 3: RH guard closed
    {ids::lever_left_man_ignition, lever(9006, {45, 43}, kDrawLitHidden)},  // 4: LH lever at MAN. IGNITION
    {ids::lever_left_start, lever(9012, {45, 43}, kDrawLitImage)},  // 5: LH lever at START
    {ids::guard_left, lever(2092, {34, 36}, kDrawLitImage)},  // 6: LH guard closed
}};
// clang-format on
static_assert(std::size(starter_panel_chain.elements) == ids::kCount);

constexpr uint32_t kClick = kMouseLeftSingle;

constexpr MouseRect kStarterMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_parent({0, 0, 115, 124}, 0xab63),                                       // ENGINE LH
    mouse_child({0, 0, 24, 123}, kCursorHand, kClick, guard_click<0>),            // guard
    mouse_child({25, 0, 67, 55}, kCursorUpArrow, kClick, to_start_click<0>),      // START
    mouse_child({25, 56, 67, 34}, kCursorHand, kClick, to_off_click<0>),          // OFF
    mouse_child({25, 91, 67, 55}, kCursorDownArrow, kClick, to_manual_click<0>),  // MAN. IGN.
    mouse_end_parent(),
    mouse_parent({116, 0, 115, 124}, 0xab64),                                     // ENGINE RH
    mouse_child({91, 0, 24, 123}, kCursorHand, kClick, guard_click<1>),           // guard
    mouse_child({11, 0, 67, 55}, kCursorUpArrow, kClick, to_start_click<1>),      // START
    mouse_child({11, 56, 67, 34}, kCursorHand, kClick, to_off_click<1>),          // OFF
    mouse_child({11, 91, 67, 55}, kCursorDownArrow, kClick, to_manual_click<1>),  // MAN. IGN.
    mouse_end_parent(),
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader starter_panel_gauge = gauge_record(
    "Vintra Starter Panel", starter_panel_chain.list, 74, kStarterMouse, starter_service);

}  // namespace vintra
