// Propeller and condition levers of the throttle quadrant "Vintra Throttle".
//
// Propeller levers (tokens 129 / 164) run from feather (−4096) to full fine
// pitch (16384). The gauge keeps the pilot's setting in `prop_hold_left` /
// `prop_hold_right`. While the annunciator's OIL LO PRESS light of an engine is
// on (`oil_light_state_left` / `oil_light_state_right` not 0, new or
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
// (right). All events are posted, the value truncated towards zero.
#include <cstdint>
#include <initializer_list>

#include "core/module_frame.h"
#include "core/numeric.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "quadrant/throttle.h"

namespace vintra {

panel::TokenRecord prop_lever_left_var = {.id = sim::tok::prop_lever_left};
panel::TokenRecord prop_lever_right_var = {.id = sim::tok::prop_lever_right};

namespace {

using namespace panel;
using namespace sim;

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

constexpr uint8_t kPropNormal = 0;
constexpr uint8_t kPropHolding = 1;
constexpr uint8_t kPropFeathered = 2;

constexpr double kFeather = -4096;
constexpr double kFullFine = 16384;

constexpr double kCutOff = 0;
constexpr double kRun = 164;
constexpr double kDetentSplit = 144;  // below it a lever settles on cut-off
constexpr uint8_t kSettleTicks = 6;

struct PropLever {
  TokenRecord& lever;
  double& hold;
  uint8_t& feather_state;
  const uint8_t& oil_light_state;
  KeyEventId set_event;
};

const PropLever kLeftProp = {.lever = prop_lever_left_var,
                             .hold = prop_hold_left,
                             .feather_state = prop_feather_state_left,
                             .oil_light_state = oil_light_state_left,
                             .set_event = key::prop_lever_left_set};
const PropLever kRightProp = {.lever = prop_lever_right_var,
                              .hold = prop_hold_right,
                              .feather_state = prop_feather_state_right,
                              .oil_light_state = oil_light_state_right,
                              .set_event = key::prop_lever_right_set};

struct ConditionLever {
  uint8_t& settle;
  KeyEventId set_event;
};

const ConditionLever kLeftCondition = {condition_settle_left, key::condition_lever_left_set};
const ConditionLever kRightCondition = {condition_settle_right, key::condition_lever_right_set};

double limit_prop(double value) {
  if (value < kFeather) return kFeather;
  if (value > kFullFine) return kFullFine;
  return value;
}

// The side strips span 12288 at the top to feather at the bottom.
int32_t prop_one(const PropLever& side, const PointerRecord* pointer) {
  const double value = limit_prop((1 - pointer_fraction(pointer)) * 16384 - 4096);
  side.hold = value;
  if (side.feather_state == kPropNormal) post_key_event(side.set_event, key_value(value));
  return 0;
}

double prop_image(const PropLever& side, const Element* element) {
  return side.feather_state >= kPropHolding ? side.hold : element->source_y.token.value;
}

// Light off: the pilot's setting is sent back until the simulator reports it
// exactly, then the strips drive the lever again. Light on, new or
// acknowledged: the lever is driven to feather until the simulator reads it
// there.
void feather_step(const PropLever& side) {
  if (side.oil_light_state == 0) {
    if (side.feather_state > kPropNormal) {
      if (side.lever.value != side.hold) {
        post_key_event(side.set_event, key_value(side.hold));
      } else {
        side.feather_state = kPropNormal;
      }
    }
  } else if (side.feather_state < kPropFeathered) {
    if (side.lever.value > kFeather) {
      side.feather_state = kPropHolding;
      post_key_event(side.set_event, key_value(kFeather));
    } else {
      side.feather_state = kPropFeathered;
    }
  }
}

// The strip snaps to the detents: cut-off at the bottom, run above 144.
int32_t condition_strip(const ConditionLever& side, const PointerRecord* pointer) {
  double value = (1 - pointer_fraction(pointer)) * 166 - 1;
  side.settle = 1;
  if (value < kCutOff) value = kCutOff;
  if (value > kDetentSplit) value = kRun;
  post_key_event(side.set_event, key_value(value));
  return 0;
}

double condition_gate(const Element* element) {
  return element->source.token.value >= kRun ? 1.0 : 0.0;
}

// Counts the settle ticks while the pointer has just moved the lever (and
// idles while it rests at cut-off); once settled, a lever between the detents
// is sent to the nearer one.
double condition_position(const ConditionLever& side, const Element* element) {
  const double lever = element->source_y.token.value;
  if (side.settle >= 1 || lever == kCutOff) {
    side.settle = side.settle < kSettleTicks ? static_cast<uint8_t>(side.settle + 1) : 0;
  } else if (lever < kDetentSplit) {
    post_key_event(side.set_event, key_value(kCutOff));
  } else if (lever < kRun) {
    post_key_event(side.set_event, key_value(kRun));
  }
  return lever > kRun ? kRun : lever;
}

}  // namespace

int32_t PANEL_CALL left_prop_lever(PointerRecord* pointer, uint32_t) {
  return prop_one(kLeftProp, pointer);
}
int32_t PANEL_CALL right_prop_lever(PointerRecord* pointer, uint32_t) {
  return prop_one(kRightProp, pointer);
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

double PANEL_CALL left_prop_image(Element* element) { return prop_image(kLeftProp, element); }
double PANEL_CALL right_prop_image(Element* element) { return prop_image(kRightProp, element); }

int32_t PANEL_CALL left_condition_lever(PointerRecord* pointer, uint32_t) {
  return condition_strip(kLeftCondition, pointer);
}
int32_t PANEL_CALL right_condition_lever(PointerRecord* pointer, uint32_t) {
  return condition_strip(kRightCondition, pointer);
}

double PANEL_CALL left_condition_gate(Element* element) { return condition_gate(element); }
double PANEL_CALL right_condition_gate(Element* element) { return condition_gate(element); }
double PANEL_CALL left_condition_position(Element* element) {
  return condition_position(kLeftCondition, element);
}
double PANEL_CALL right_condition_position(Element* element) {
  return condition_position(kRightCondition, element);
}

void propeller_pre_initialize() {
  for (const PropLever* side : {&kLeftProp, &kRightProp}) {
    if (side->feather_state < kPropFeathered) {
      lookup_var(&side->lever);
      side->hold = side->lever.value;
    }
  }
}

void propeller_steps() {
  feather_step(kLeftProp);
  feather_step(kRightProp);
}

}  // namespace vintra
