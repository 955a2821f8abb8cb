// What the three source files of the throttle quadrant "Vintra Throttle" share:
// the element indices the code shows and hides, the lever handlers and image
// callbacks that the records in throttle.cpp name, and the service steps the
// gauge's service callback runs in order. Power levers live in
// power_levers.cpp, propeller and condition levers in propeller_condition.cpp.
#pragma once

#include <cstdint>

#include "core/gauge_model.h"

namespace vintra {

// Where the pointer is along a lever strip: its y relative to the strip
// divided by the strip's height, 0 at the top edge and 1 at the bottom. A drag
// keeps calling the strip's handler when the pointer has left it, so the
// fraction may lie outside 0 to 1; every lever rule limits its result.
inline double pointer_fraction(const panel::PointerRecord* pointer) {
  return static_cast<double>(pointer->y) / pointer->area->box.height;
}

// Element indices of the chain in throttle.cpp.
inline constexpr uint32_t kRightConditionLever = 1;
inline constexpr uint32_t kLeftConditionLever = 2;
inline constexpr uint32_t kRightPropLever = 3;
inline constexpr uint32_t kLeftPropLever = 4;
inline constexpr uint32_t kRightLowerReverse = 5;
inline constexpr uint32_t kLeftLowerReverse = 6;
inline constexpr uint32_t kRightUpperReverse = 7;
inline constexpr uint32_t kLeftUpperReverse = 8;
inline constexpr uint32_t kRightForward = 9;
inline constexpr uint32_t kLeftForward = 10;
inline constexpr uint32_t kThrottleElementCount = 11;

// Propeller lever positions (tokens 129 / 164), refreshed at the start of
// every tick with the power and condition levers.
extern panel::TokenRecord prop_lever_left_var;
extern panel::TokenRecord prop_lever_right_var;

// Power lever drag strips: forward range, upper and lower reverse stage.
int32_t PANEL_CALL both_power_forward(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL left_power_forward(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL right_power_forward(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL both_power_upper_reverse(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL left_power_upper_reverse(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL right_power_upper_reverse(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL both_power_lower_reverse(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL left_power_lower_reverse(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL right_power_lower_reverse(panel::PointerRecord* pointer, uint32_t flags);

// Power lever images (y axis), one per range and side.
double PANEL_CALL left_forward_image(panel::Element* element);
double PANEL_CALL right_forward_image(panel::Element* element);
double PANEL_CALL left_upper_reverse_image(panel::Element* element);
double PANEL_CALL right_upper_reverse_image(panel::Element* element);
double PANEL_CALL left_lower_reverse_image(panel::Element* element);
double PANEL_CALL right_lower_reverse_image(panel::Element* element);

// Propeller and condition lever drag strips.
int32_t PANEL_CALL both_prop_levers(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL left_prop_lever(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL right_prop_lever(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL left_condition_lever(panel::PointerRecord* pointer, uint32_t flags);
int32_t PANEL_CALL right_condition_lever(panel::PointerRecord* pointer, uint32_t flags);

// Propeller lever images (y axis); condition lever gate (x) and position (y).
double PANEL_CALL left_prop_image(panel::Element* element);
double PANEL_CALL right_prop_image(panel::Element* element);
double PANEL_CALL left_condition_gate(panel::Element* element);
double PANEL_CALL right_condition_gate(panel::Element* element);
double PANEL_CALL left_condition_position(panel::Element* element);
double PANEL_CALL right_condition_position(panel::Element* element);

// Service steps, in the order the service callback runs them.
// Phase 4: the pilot's propeller settings start as the simulator's levers.
void propeller_pre_initialize();
// Phase 6, after the lever tokens were refreshed: the power lever pictures,
// the reverse lockout and its clean-up, then automatic feathering.
void power_lever_steps(panel::Element* background);
void propeller_steps();

}  // namespace vintra
