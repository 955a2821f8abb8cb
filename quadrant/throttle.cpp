// Throttle quadrant "Vintra Throttle": the power, propeller and condition levers
// of both engines, each a slider image that follows the simulator's lever, and
// drag strips over which the pointer sets a lever by its position (click or
// drag). The levers of one engine are described by its `ThrottleSide`; every
// callback of one engine's lever is a template over the side index, 0 left
// and 1 right.
//
// Power levers (tokens 128 / 163 through the shared records) are the
// simulator's throttle values: 16384 full forward, 0 idle, negative in
// reverse. The quadrant draws reverse in two stages, the upper from −315 to
// −2360 and the lower below that (its strip sets −2361 to −4920), and keeps
// the band between 0 and −315 free: a lever found there is pushed to −315 on
// every tick until it has left the band.
//
// While token 61 (the lockout value) is above 102 reverse is locked out: the
// gauge captures the lever's reverse position into `reverse_setting_left` /
// `reverse_setting_right`, parks the simulator's lever at −1 and draws the
// lever at the held position; reverse strips then move only the held position.
// Once token 61 falls below 99 the held position is handed back to the
// simulator and released. The annunciator reads the held positions for its
// BETA lights. Events 65697 (both), 65820 (left), 65821 (right).
//
// Propeller levers (tokens 129 / 164) run from feather (−4096) to full fine
// pitch (16384). The gauge keeps the pilot's setting in `prop_hold_left` /
// `prop_hold_right`. While the annunciator's OIL LO PRESS light of an engine is
// on (`oil_light_state_left` / `oil_light_state_right` not Off: new or
// acknowledged) the gauge feathers that propeller: it drives the simulator's
// lever to −4096 and draws the lever at the pilot's setting, which the strips
// then move alone. When the light goes out it sends the setting back on every
// tick until the simulator reports it exactly. Events 65767 (both), 65923
// (left), 65924 (right).
//
// Condition levers (tokens 130 / 165) have two detents, cut-off (0) and run
// (164); the image steps sideways out of the cut-off gate at 164. A lever left
// between the detents settles on the nearer one (below 144 to 0, from 144 to
// 164) seven ticks after the last pointer event. Events 65919 (left), 65920
// (right).
//
// All lever events are posted, the value truncated towards zero.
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
namespace ids = el::throttle;

// ---- Module variables -----------------------------------------------------------

// 1 while the simulator's power lever is below 0 (in reverse).
int32_t reverse_active_left = 0;
int32_t reverse_active_right = 0;
// 1 once the power lever has been parked at −1 for a lockout.
uint8_t reverse_lockout_sent_left = 0;
uint8_t reverse_lockout_sent_right = 0;

// The pilot's propeller lever settings.
double prop_hold_left = 0;
double prop_hold_right = 0;
// 0 normal: the strips drive the simulator's lever; 1 holding: feathering, or
// handing the setting back; 2 feathered.
uint8_t prop_feather_state_left = 1;
uint8_t prop_feather_state_right = 1;

// Ticks since the condition lever was last moved by the pointer (1 to 6);
// 0 once settled.
uint8_t condition_settle_left = 0;
uint8_t condition_settle_right = 0;

// Reverse is locked out above kLockoutAbove; only the thresholds matter.
TokenRecord airspeed_var = {.id = tok::airspeed_kt};
// Propeller lever positions, refreshed at the start of every tick with the
// power and condition levers.
TokenRecord prop_lever_left_var = {.id = tok::prop_lever_left};
TokenRecord prop_lever_right_var = {.id = tok::prop_lever_right};

// ---- Lever values ---------------------------------------------------------------

// Power levers.
constexpr double kFullForward = 16384;
constexpr double kDeadBandEnd = -315;          // top of the upper reverse stage
constexpr double kUpperStageEnd = -2360;       // bottom of the upper reverse stage
constexpr double kLowerStageImageTop = -2361;  // lower-stage image while the lever is above it
constexpr double kParked = -1;                 // where a lockout parks the simulator's lever
constexpr double kLockoutAbove = 102;
constexpr double kReleaseBelow = 99;

// Propeller levers.
constexpr uint8_t kPropNormal = 0;
constexpr uint8_t kPropHolding = 1;
constexpr uint8_t kPropFeathered = 2;
constexpr double kFeather = -4096;
constexpr double kFullFine = 16384;

// Condition levers.
constexpr double kCutOff = 0;
constexpr double kRun = 164;
constexpr double kDetentSplit = 144;  // below it a lever settles on cut-off
constexpr uint8_t kSettleTicks = 6;

// ---- Sides ----------------------------------------------------------------------

// The three levers of one engine: the side's own variables, its lever
// records, the events that set its levers and the indices of its power lever
// images.
struct ThrottleSide {
  TokenRecord& power_lever;  // power_lever_left_var / right, 128 / 163
  double& reverse_setting;
  int32_t& reverse_active;
  uint8_t& reverse_lockout_sent;
  KeyEventId power_lever_event;
  uint32_t forward_image;
  uint32_t upper_image;
  uint32_t lower_image;

  TokenRecord& prop_lever;  // prop_lever_left_var / right, 129 / 164
  double& prop_hold;
  uint8_t& prop_feather_state;
  const LightState& oil_light_state;  // the annunciator's OIL LO PRESS light
  KeyEventId prop_lever_event;

  uint8_t& condition_settle;
  KeyEventId condition_lever_event;
};

const ThrottleSide kSides[2] = {
    {.power_lever = power_lever_left_var,
     .reverse_setting = reverse_setting_left,
     .reverse_active = reverse_active_left,
     .reverse_lockout_sent = reverse_lockout_sent_left,
     .power_lever_event = key::power_lever_left_set,
     .forward_image = ids::power_lever_left_forward,
     .upper_image = ids::power_lever_left_upper_reverse,
     .lower_image = ids::power_lever_left_lower_reverse,
     .prop_lever = prop_lever_left_var,
     .prop_hold = prop_hold_left,
     .prop_feather_state = prop_feather_state_left,
     .oil_light_state = oil_light_state_left,
     .prop_lever_event = key::prop_lever_left_set,
     .condition_settle = condition_settle_left,
     .condition_lever_event = key::condition_lever_left_set},
    {.power_lever = power_lever_right_var,
     .reverse_setting = reverse_setting_right,
     .reverse_active = reverse_active_right,
     .reverse_lockout_sent = reverse_lockout_sent_right,
     .power_lever_event = key::power_lever_right_set,
     .forward_image = ids::power_lever_right_forward,
     .upper_image = ids::power_lever_right_upper_reverse,
     .lower_image = ids::power_lever_right_lower_reverse,
     .prop_lever = prop_lever_right_var,
     .prop_hold = prop_hold_right,
     .prop_feather_state = prop_feather_state_right,
     .oil_light_state = oil_light_state_right,
     .prop_lever_event = key::prop_lever_right_set,
     .condition_settle = condition_settle_right,
     .condition_lever_event = key::condition_lever_right_set},
};

// ---- Lever values for a pointer fraction f along a strip ------------------------

// Where the pointer is along a lever strip: its y relative to the strip
// divided by the strip's height, 0 at the top edge and 1 at the bottom. A drag
// keeps calling the strip's handler when the pointer has left it, so the
// fraction may lie outside 0 to 1; every lever rule limits its result.
double pointer_fraction(const PointerRecord* pointer) {
  return static_cast<double>(pointer->y) / pointer->area->box.height;
}

// Full forward in the top tenth, idle in the bottom tenth, linear between.
double forward_value(double f) {
  if (f <= 0.1) return kFullForward;
  if (f >= 0.9) return 0;
  return kFullForward - (f - 0.1) * 1.25 * kFullForward;
}

// −315 to −2360 down the upper reverse strip.
double upper_reverse_value(double f) {
  double value = f * kUpperStageEnd;
  if (value > kDeadBandEnd) value = kDeadBandEnd;
  if (value < kUpperStageEnd) value = kUpperStageEnd;
  return value;
}

// The lower reverse strip: its top fifth holds the lever one step below the
// upper stage, its middle three fifths run the lever down the lower stage's
// span, its bottom fifth holds it just short of full reverse.
constexpr double kLowerStripTop = 0.2;
constexpr double kLowerStripBottom = 0.8;
constexpr double kPerThreeFifths = 1.6666666666666667;  // 1 / 0.6, as the nearest double
constexpr double kLowerStageSpan = -2559;               // −2361 down to −4920
constexpr double kLowerStageTop = kUpperStageEnd - 1;   // −2361
constexpr double kLowerStripFloor = -4918;

// −2361 to −4920 down the middle three fifths of the lower reverse strip;
// the bottom fifth gives −4918.
double lower_reverse_value(double f) {
  if (f <= kLowerStripTop) return kLowerStageTop;
  if (f >= kLowerStripBottom) return kLowerStripFloor;
  // Left to right as written: the span first, then the stage's top.
  return (f - kLowerStripTop) * kPerThreeFifths * kLowerStageSpan + kUpperStageEnd - 1;
}

double limit_prop(double value) {
  if (value < kFeather) return kFeather;
  if (value > kFullFine) return kFullFine;
  return value;
}

// ---- Power levers ---------------------------------------------------------------

// A reverse strip of one lever: while a lockout holds the lever only the held
// position moves; otherwise the simulator's lever does.
int32_t reverse_one(const ThrottleSide& side, double value) {
  if (side.reverse_setting != 0) {
    side.reverse_setting = value;
  } else {
    post_key_event(side.power_lever_event, key_value(value));
  }
  return 0;
}

// The middle reverse strip moves both levers; a lockout on either lever makes
// it move both held positions instead.
int32_t reverse_both(double value) {
  if (reverse_setting_left != 0 || reverse_setting_right != 0) {
    reverse_setting_left = value;
    reverse_setting_right = value;
  } else {
    post_key_event(key::power_levers_set, key_value(value));
  }
  return 0;
}

int32_t PANEL_CALL both_power_forward(PointerRecord* pointer, uint32_t) {
  post_key_event(key::power_levers_set, key_value(forward_value(pointer_fraction(pointer))));
  return 0;
}
template <int S>
int32_t PANEL_CALL power_forward(PointerRecord* pointer, uint32_t) {
  post_key_event(kSides[S].power_lever_event, key_value(forward_value(pointer_fraction(pointer))));
  return 0;
}

int32_t PANEL_CALL both_power_upper_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_both(upper_reverse_value(pointer_fraction(pointer)));
}
template <int S>
int32_t PANEL_CALL power_upper_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_one(kSides[S], upper_reverse_value(pointer_fraction(pointer)));
}

int32_t PANEL_CALL both_power_lower_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_both(lower_reverse_value(pointer_fraction(pointer)));
}
template <int S>
int32_t PANEL_CALL power_lower_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_one(kSides[S], lower_reverse_value(pointer_fraction(pointer)));
}

// The lever position a reverse image draws: the held one during a lockout.
double drawn_position(const ThrottleSide& side, double lever) {
  return side.reverse_setting != 0 ? side.reverse_setting : lever;
}

// The forward image of either lever.
double PANEL_CALL forward_image(Element* element) {
  const double lever = element->source_y.token.value;
  return lever >= 0 ? lever : 0;
}

// Draws the upper stage; a lever in the dead band is drawn at the top of the
// stage, and pushed out of the band (the held position, or the simulator's
// lever with a key event on every tick it is found there).
template <int S>
double PANEL_CALL upper_reverse_image(Element* element) {
  const ThrottleSide& side = kSides[S];
  const double lever = element->source_y.token.value;
  const double q = drawn_position(side, lever);
  if (q <= kDeadBandEnd) return q < kUpperStageEnd ? kUpperStageEnd : q;
  double& held = side.reverse_setting;
  if (held != 0 && held > kDeadBandEnd && held < 0) held = kDeadBandEnd;
  if (held == 0 && lever > kDeadBandEnd && lever < 0) {
    post_key_event(side.power_lever_event, key_value(kDeadBandEnd));
  }
  return 0;
}

template <int S>
double PANEL_CALL lower_reverse_image(Element* element) {
  const double q = drawn_position(kSides[S], element->source_y.token.value);
  return q < kUpperStageEnd ? q : kLowerStageImageTop;
}

// Shows exactly one of the lever's three images. A lever back in the forward
// range ends its reverse and drops any held position.
void lever_picture(const ThrottleSide& side, Element* background) {
  const double lever = side.power_lever.value;
  if (lever >= 0) {
    if (side.reverse_active > 0) {
      side.reverse_lockout_sent = 0;
      side.reverse_setting = 0;
      side.reverse_active = 0;
    }
    show_element(background, side.forward_image);
    hide_element(background, side.upper_image);
    hide_element(background, side.lower_image);
    return;
  }
  const double held = side.reverse_setting;
  const bool upper = (held == 0 && lever >= kUpperStageEnd) || (held >= kUpperStageEnd && held < 0);
  hide_element(background, side.forward_image);
  if (upper) {
    show_element(background, side.upper_image);
    hide_element(background, side.lower_image);
  } else {
    hide_element(background, side.upper_image);
    show_element(background, side.lower_image);
  }
  side.reverse_active = 1;
}

// Lockout on: first tick captures the lever's position, the next parks the
// simulator's lever.
void lock_out(const ThrottleSide& side) {
  if (side.reverse_active != 1) return;
  if (side.reverse_setting == 0) {
    lookup_var(&side.power_lever);
    side.reverse_setting = side.power_lever.value;
  } else if (side.reverse_lockout_sent == 0) {
    post_key_event(side.power_lever_event, key_value(kParked));
    side.reverse_lockout_sent = 1;
  }
}

// Lockout off: first tick hands the held position back, the next releases it.
void hand_back(const ThrottleSide& side) {
  if (side.reverse_setting == 0) return;
  if (side.reverse_lockout_sent != 0) {
    post_key_event(side.power_lever_event, key_value(side.reverse_setting));
    side.reverse_lockout_sent = 0;
  } else {
    side.reverse_setting = 0;
  }
}

// The power lever pictures, the reverse lockout and its clean-up.
void power_lever_steps(Element* background) {
  lever_picture(kSides[0], background);
  lever_picture(kSides[1], background);

  const bool in_reverse = reverse_active_left == 1 || reverse_active_right == 1;
  if (in_reverse) {
    lookup_var(&airspeed_var);
    const double lockout = airspeed_var.value;
    if (lockout > kLockoutAbove) {
      lock_out(kSides[0]);
      lock_out(kSides[1]);
    } else if (lockout < kReleaseBelow) {
      hand_back(kSides[0]);
      hand_back(kSides[1]);
    }
  } else {
    // Neither lever in reverse: nothing may stay held or parked.
    for (const ThrottleSide& side : kSides) {
      if (side.reverse_lockout_sent != 0 || side.reverse_setting != 0) {
        side.reverse_lockout_sent = 0;
        side.reverse_setting = 0;
      }
    }
  }
}

// ---- Propeller levers -----------------------------------------------------------

// The side strips span 12288 at the top to feather at the bottom.
template <int S>
int32_t PANEL_CALL prop_lever_strip(PointerRecord* pointer, uint32_t) {
  const ThrottleSide& side = kSides[S];
  const double value = limit_prop((1 - pointer_fraction(pointer)) * 16384 - 4096);
  side.prop_hold = value;
  if (side.prop_feather_state == kPropNormal) {
    post_key_event(side.prop_lever_event, key_value(value));
  }
  return 0;
}

// The middle strip is steeper than the side ones: its top 6 % give full fine
// pitch and its bottom 17 % feather.
int32_t PANEL_CALL both_prop_levers(PointerRecord* pointer, uint32_t) {
  const double value = limit_prop((1 - pointer_fraction(pointer)) * 26647 - 8721);
  prop_hold_left = value;
  prop_hold_right = value;
  if (prop_feather_state_left == kPropNormal && prop_feather_state_right == kPropNormal) {
    post_key_event(key::prop_levers_set, key_value(value));
  } else if (prop_feather_state_left == kPropNormal) {
    post_key_event(key::prop_lever_left_set, key_value(prop_hold_left));
  } else if (prop_feather_state_right == kPropNormal) {
    post_key_event(key::prop_lever_right_set, key_value(prop_hold_right));
  }
  return 0;
}

template <int S>
double PANEL_CALL prop_image(Element* element) {
  const ThrottleSide& side = kSides[S];
  return side.prop_feather_state >= kPropHolding ? side.prop_hold : element->source_y.token.value;
}

// The pilot's propeller settings start as the simulator's levers.
void propeller_pre_initialize() {
  for (const ThrottleSide& side : kSides) {
    if (side.prop_feather_state < kPropFeathered) {
      lookup_var(&side.prop_lever);
      side.prop_hold = side.prop_lever.value;
    }
  }
}

// Light off: the pilot's setting is sent back until the simulator reports it
// exactly, then the strips drive the lever again. Light on, new or
// acknowledged: the lever is driven to feather until the simulator reads it
// there.
void feather_step(const ThrottleSide& side) {
  if (side.oil_light_state == LightState::Off) {
    if (side.prop_feather_state > kPropNormal) {
      if (side.prop_lever.value != side.prop_hold) {
        post_key_event(side.prop_lever_event, key_value(side.prop_hold));
      } else {
        side.prop_feather_state = kPropNormal;
      }
    }
  } else if (side.prop_feather_state < kPropFeathered) {
    if (side.prop_lever.value > kFeather) {
      side.prop_feather_state = kPropHolding;
      post_key_event(side.prop_lever_event, key_value(kFeather));
    } else {
      side.prop_feather_state = kPropFeathered;
    }
  }
}

// ---- Condition levers -----------------------------------------------------------

// The strip snaps to the detents: cut-off at the bottom, run above 144.
template <int S>
int32_t PANEL_CALL condition_lever_strip(PointerRecord* pointer, uint32_t) {
  const ThrottleSide& side = kSides[S];
  double value = (1 - pointer_fraction(pointer)) * 166 - 1;
  side.condition_settle = 1;
  if (value < kCutOff) value = kCutOff;
  if (value > kDetentSplit) value = kRun;
  post_key_event(side.condition_lever_event, key_value(value));
  return 0;
}

// The sideways step of either lever out of the cut-off gate.
double PANEL_CALL condition_gate(Element* element) {
  return element->source.token.value >= kRun ? 1.0 : 0.0;
}

// Counts the settle ticks while the pointer has just moved the lever (and
// idles while it rests at cut-off); once settled, a lever between the detents
// is sent to the nearer one.
template <int S>
double PANEL_CALL condition_position(Element* element) {
  const ThrottleSide& side = kSides[S];
  const double lever = element->source_y.token.value;
  uint8_t& settle = side.condition_settle;
  if (settle >= 1 || lever == kCutOff) {
    settle = settle < kSettleTicks ? static_cast<uint8_t>(settle + 1) : 0;
  } else if (lever < kDetentSplit) {
    post_key_event(side.condition_lever_event, key_value(kCutOff));
  } else if (lever < kRun) {
    post_key_event(side.condition_lever_event, key_value(kRun));
  }
  return lever > kRun ? kRun : lever;
}

// ---- Service callback -----------------------------------------------------------

// Pre-update: the lever tokens are refreshed first, then the power lever
// steps run, then automatic feathering.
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
      feather_step(kSides[0]);
      feather_step(kSides[1]);
      break;
    default:
      break;
  }
}

// ---- Element and mouse records --------------------------------------------------

// The lever images are hidden from the start except the forward ones.
constexpr uint32_t kShownLever = kDrawLitImage;
constexpr uint32_t kHiddenLever = kDrawLitHidden;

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
    {ids::quadrant, static_image(1090, kDrawLitImage)},
    // 1: right condition lever, out of the cut-off gate to the left
    {ids::condition_lever_right, lever_xy(2026, {408, 220}, kShownLever,
                                          axis(tok::condition_lever_right, -10.0, condition_gate),
                                          axis(tok::condition_lever_right, -0.6, condition_position<1>))},
    // 2: left condition lever, out of the gate to the right
    {ids::condition_lever_left, lever_xy(2020, {323, 220}, kShownLever,
                                         axis(tok::condition_lever_left, 12.0, condition_gate),
                                         axis(tok::condition_lever_left, -0.6, condition_position<0>))},
    // 3, 4: right and left propeller levers
    {ids::prop_lever_right, lever_y(2014, {264, 232}, kShownLever, axis(tok::prop_lever_right, -0.012, prop_image<1>))},
    {ids::prop_lever_left, lever_y(2008, {202, 232}, kShownLever, axis(tok::prop_lever_left, -0.012, prop_image<0>))},
    // 5, 6: right and left power levers, lower reverse stage
    {ids::power_lever_right_lower_reverse, lever_y(2002, {113, 190}, kHiddenLever,
                                                   axis(tok::power_lever_right, -0.038, lower_reverse_image<1>))},
    {ids::power_lever_left_lower_reverse, lever_y(1096, {24, 190}, kHiddenLever,
                                                  axis(tok::power_lever_left, -0.038, lower_reverse_image<0>))},
    // 7, 8: right and left power levers, upper reverse stage
    {ids::power_lever_right_upper_reverse, lever_y(2002, {113, 225}, kHiddenLever,
                                                   axis(tok::power_lever_right, -0.01171, upper_reverse_image<1>))},
    {ids::power_lever_left_upper_reverse, lever_y(1096, {24, 225}, kHiddenLever,
                                                  axis(tok::power_lever_left, -0.01171, upper_reverse_image<0>))},
    // 9, 10: right and left power levers, forward range
    {ids::power_lever_right_forward, lever_y(2002, {113, 190}, kShownLever, axis(tok::power_lever_right, -0.0116, forward_image))},
    {ids::power_lever_left_forward, lever_y(1096, {24, 190}, kShownLever, axis(tok::power_lever_left, -0.0116, forward_image))},
}};
// clang-format on
static_assert(std::size(throttle_chain.elements) == ids::kCount);

// Help string ids of the mouse areas: the quadrant, each strip of the power
// and propeller levers, the reverse range and the condition levers.
constexpr uint32_t kHelpThrottle = 0xab6d;
constexpr uint32_t kHelpPowerLevers = 0x31a0;  // the middle strip: both levers
constexpr uint32_t kHelpPowerLeverLeft = 0x31a1;
constexpr uint32_t kHelpPowerLeverRight = 0x31a2;
constexpr uint32_t kHelpReverseRange = 0xab6c;
constexpr uint32_t kHelpPropLevers = 0x3198;
constexpr uint32_t kHelpPropLeverLeft = 0x3199;
constexpr uint32_t kHelpPropLeverRight = 0x319a;
constexpr uint32_t kHelpConditionLevers = 0xad05;

constexpr MouseRect kThrottleMouse[] = {
    mouse_parent({0, 0, 0, 0}, kHelpThrottle),
    mouse_parent({92, 0, 35, 243}),
    mouse_help_tooltip(kHelpPowerLevers),
    mouse_child({0, 0, 35, 243}, kCursorHand, kMouseLeftDragging, both_power_forward),
    mouse_end_parent(),
    mouse_parent({24, 0, 67, 243}),
    mouse_help_tooltip(kHelpPowerLeverLeft),
    mouse_child({0, 0, 67, 243}, kCursorUpArrow, kMouseLeftDragging, power_forward<0>),
    mouse_end_parent(),
    mouse_parent({128, 0, 66, 243}),
    mouse_help_tooltip(kHelpPowerLeverRight),
    mouse_child({0, 0, 66, 243}, kCursorUpArrow, kMouseLeftDragging, power_forward<1>),
    mouse_end_parent(),
    mouse_parent({24, 244, 170, 196}, kHelpReverseRange),
    mouse_child({68, 0, 35, 67}, kCursorUpArrow, kMouseLeftDragging, both_power_upper_reverse),
    mouse_child({0, 0, 67, 67}, kCursorUpArrow, kMouseLeftDragging, power_upper_reverse<0>),
    mouse_child({104, 0, 66, 67}, kCursorUpArrow, kMouseLeftDragging, power_upper_reverse<1>),
    mouse_child({68, 68, 35, 128}, kCursorDownArrow, kMouseLeftDragging, both_power_lower_reverse),
    mouse_child({0, 68, 67, 128}, kCursorDownArrow, kMouseLeftDragging, power_lower_reverse<0>),
    mouse_child({104, 68, 66, 128}, kCursorDownArrow, kMouseLeftDragging, power_lower_reverse<1>),
    mouse_end_parent(),
    mouse_parent({243, 0, 36, 370}),
    mouse_help_tooltip(kHelpPropLevers),
    mouse_child({0, 50, 36, 320}, kCursorHand, kMouseLeftDragging, both_prop_levers),
    mouse_end_parent(),
    mouse_parent({202, 0, 40, 370}),
    mouse_help_tooltip(kHelpPropLeverLeft),
    mouse_child({0, 50, 40, 320}, kCursorHand, kMouseLeftDragging, prop_lever_strip<0>),
    mouse_end_parent(),
    mouse_parent({280, 0, 41, 370}),
    mouse_help_tooltip(kHelpPropLeverRight),
    mouse_child({0, 50, 41, 320}, kCursorHand, kMouseLeftDragging, prop_lever_strip<1>),
    mouse_end_parent(),
    mouse_parent({326, 120, 204, 315}, kHelpConditionLevers),
    mouse_child({0, 10, 71, 170}, kCursorHand, kMouseLeftDragging, condition_lever_strip<0>),
    mouse_child({74, 10, 71, 170}, kCursorHand, kMouseLeftDragging, condition_lever_strip<1>),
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

// ---- Gauge record ---------------------------------------------------------------

constinit GaugeHeader throttle_gauge =
    gauge_record("Vintra Throttle", throttle_chain.list, 155, kThrottleMouse, throttle_service);

}  // namespace vintra
