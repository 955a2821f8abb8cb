// Power levers of the throttle quadrant "Vintra Throttle": forward range,
// two-stage reverse and the reverse lockout.
//
// Lever positions are the simulator's throttle values (tokens 128 / 163 through
// the shared records): 16384 full forward, 0 idle, negative in reverse. The
// quadrant draws reverse in two stages, the upper from −315 to −2360 and the
// lower below that (its strip sets −2361 to −4920), and keeps the band between
// 0 and −315 free: a lever found there is pushed to −315 on every tick until
// it has left the band.
//
// While token 61 (the lockout value) is above 102 reverse is locked out: the
// gauge captures the lever's reverse position into `reverse_setting_left` /
// `reverse_setting_right`, parks the simulator's lever at −1 and draws the
// lever at the held position; reverse strips then move only the held position.
// Once token 61 falls below 99 the held position is handed back to the
// simulator and released. The annunciator reads the held positions for its
// BETA lights. Levers are set with key events 65697 (both), 65820 (left) and
// 65821 (right), all posted, the value truncated towards zero.
#include <cstdint>
#include <initializer_list>

#include "core/module_frame.h"
#include "core/numeric.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "quadrant/throttle.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;

// 1 while the simulator's lever is below 0 (in reverse).
int32_t reverse_active_left = 0;
int32_t reverse_active_right = 0;
// 1 once the lever has been parked at −1 for a lockout.
uint8_t reverse_lockout_sent_left = 0;
uint8_t reverse_lockout_sent_right = 0;

// Reverse is locked out above kLockoutAbove; only the thresholds matter.
TokenRecord airspeed_var = {.id = tok::airspeed_kt};

constexpr double kFullForward = 16384;
constexpr double kDeadBandEnd = -315;          // top of the upper reverse stage
constexpr double kUpperStageEnd = -2360;       // bottom of the upper reverse stage
constexpr double kLowerStageImageTop = -2361;  // lower-stage image while the lever is above it
constexpr double kParked = -1;                 // where a lockout parks the simulator's lever
constexpr double kLockoutAbove = 102;
constexpr double kReleaseBelow = 99;

struct PowerLever {
  TokenRecord& lever;
  double& reverse_setting;
  int32_t& reverse_active;
  uint8_t& reverse_lockout_sent;
  KeyEventId set_event;
  uint32_t forward_image;
  uint32_t upper_image;
  uint32_t lower_image;
};

const PowerLever kLeft = {.lever = power_lever_left_var,
                          .reverse_setting = reverse_setting_left,
                          .reverse_active = reverse_active_left,
                          .reverse_lockout_sent = reverse_lockout_sent_left,
                          .set_event = key::power_lever_left_set,
                          .forward_image = kLeftForward,
                          .upper_image = kLeftUpperReverse,
                          .lower_image = kLeftLowerReverse};
const PowerLever kRight = {.lever = power_lever_right_var,
                           .reverse_setting = reverse_setting_right,
                           .reverse_active = reverse_active_right,
                           .reverse_lockout_sent = reverse_lockout_sent_right,
                           .set_event = key::power_lever_right_set,
                           .forward_image = kRightForward,
                           .upper_image = kRightUpperReverse,
                           .lower_image = kRightLowerReverse};

// Lever values for a pointer fraction f along each strip.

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

// −2361 to −4920 down the middle three fifths of the lower reverse strip;
// the bottom fifth gives −4918.
double lower_reverse_value(double f) {
  if (f <= 0.2) return -2361;
  if (f >= 0.8) return -4918;
  return (f - 0.2) * 1.6666666666666667 * -2559 - 2360 - 1;
}

// A reverse strip of one lever: while a lockout holds the lever only the held
// position moves; otherwise the simulator's lever does.
int32_t reverse_one(const PowerLever& side, double value) {
  if (side.reverse_setting != 0) {
    side.reverse_setting = value;
  } else {
    post_key_event(side.set_event, key_value(value));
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

// The lever position a reverse image draws: the held one during a lockout.
double drawn_position(const PowerLever& side, double lever) {
  return side.reverse_setting != 0 ? side.reverse_setting : lever;
}

double forward_image(const Element* element) {
  const double lever = element->source_y.token.value;
  return lever >= 0 ? lever : 0;
}

// Draws the upper stage; a lever in the dead band is drawn at the top of the
// stage, and pushed out of the band (the held position, or the simulator's
// lever with a key event on every tick it is found there).
double upper_reverse_image(const PowerLever& side, const Element* element) {
  const double lever = element->source_y.token.value;
  const double q = drawn_position(side, lever);
  if (q <= kDeadBandEnd) return q < kUpperStageEnd ? kUpperStageEnd : q;
  double& held = side.reverse_setting;
  if (held != 0 && held > kDeadBandEnd && held < 0) held = kDeadBandEnd;
  if (held == 0 && lever > kDeadBandEnd && lever < 0) {
    post_key_event(side.set_event, key_value(kDeadBandEnd));
  }
  return 0;
}

double lower_reverse_image(const PowerLever& side, const Element* element) {
  const double q = drawn_position(side, element->source_y.token.value);
  return q < kUpperStageEnd ? q : kLowerStageImageTop;
}

// Shows exactly one of the lever's three images. A lever back in the forward
// range ends its reverse and drops any held position.
void lever_picture(const PowerLever& side, Element* background) {
  const double lever = side.lever.value;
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
void lock_out(const PowerLever& side) {
  if (side.reverse_active != 1) return;
  if (side.reverse_setting == 0) {
    lookup_var(&side.lever);
    side.reverse_setting = side.lever.value;
  } else if (side.reverse_lockout_sent == 0) {
    post_key_event(side.set_event, key_value(kParked));
    side.reverse_lockout_sent = 1;
  }
}

// Lockout off: first tick hands the held position back, the next releases it.
void hand_back(const PowerLever& side) {
  if (side.reverse_setting == 0) return;
  if (side.reverse_lockout_sent != 0) {
    post_key_event(side.set_event, key_value(side.reverse_setting));
    side.reverse_lockout_sent = 0;
  } else {
    side.reverse_setting = 0;
  }
}

}  // namespace

int32_t PANEL_CALL both_power_forward(PointerRecord* pointer, uint32_t) {
  post_key_event(key::power_levers_set, key_value(forward_value(pointer_fraction(pointer))));
  return 0;
}
int32_t PANEL_CALL left_power_forward(PointerRecord* pointer, uint32_t) {
  post_key_event(key::power_lever_left_set, key_value(forward_value(pointer_fraction(pointer))));
  return 0;
}
int32_t PANEL_CALL right_power_forward(PointerRecord* pointer, uint32_t) {
  post_key_event(key::power_lever_right_set, key_value(forward_value(pointer_fraction(pointer))));
  return 0;
}

int32_t PANEL_CALL both_power_upper_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_both(upper_reverse_value(pointer_fraction(pointer)));
}
int32_t PANEL_CALL left_power_upper_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_one(kLeft, upper_reverse_value(pointer_fraction(pointer)));
}
int32_t PANEL_CALL right_power_upper_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_one(kRight, upper_reverse_value(pointer_fraction(pointer)));
}
int32_t PANEL_CALL both_power_lower_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_both(lower_reverse_value(pointer_fraction(pointer)));
}
int32_t PANEL_CALL left_power_lower_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_one(kLeft, lower_reverse_value(pointer_fraction(pointer)));
}
int32_t PANEL_CALL right_power_lower_reverse(PointerRecord* pointer, uint32_t) {
  return reverse_one(kRight, lower_reverse_value(pointer_fraction(pointer)));
}

double PANEL_CALL left_forward_image(Element* element) { return forward_image(element); }
double PANEL_CALL right_forward_image(Element* element) { return forward_image(element); }
double PANEL_CALL left_upper_reverse_image(Element* element) {
  return upper_reverse_image(kLeft, element);
}
double PANEL_CALL right_upper_reverse_image(Element* element) {
  return upper_reverse_image(kRight, element);
}
double PANEL_CALL left_lower_reverse_image(Element* element) {
  return lower_reverse_image(kLeft, element);
}
double PANEL_CALL right_lower_reverse_image(Element* element) {
  return lower_reverse_image(kRight, element);
}

void power_lever_steps(Element* background) {
  lever_picture(kLeft, background);
  lever_picture(kRight, background);

  const bool in_reverse = reverse_active_left == 1 || reverse_active_right == 1;
  if (in_reverse) {
    lookup_var(&airspeed_var);
    const double lockout = airspeed_var.value;
    if (lockout > kLockoutAbove) {
      lock_out(kLeft);
      lock_out(kRight);
    } else if (lockout < kReleaseBelow) {
      hand_back(kLeft);
      hand_back(kRight);
    }
  } else {
    // Neither lever in reverse: nothing may stay held or parked.
    for (const PowerLever* side : {&kLeft, &kRight}) {
      if (side->reverse_lockout_sent != 0 || side->reverse_setting != 0) {
        side->reverse_lockout_sent = 0;
        side->reverse_setting = 0;
      }
    }
  }
}

}  // namespace vintra
