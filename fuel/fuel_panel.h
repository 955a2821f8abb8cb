// What the files of the fuel panel family share: the panel's module-wide
// state (one set for both gauges, "Vintra Fuel Panel" and
// "Vintra Fuel Panel_vc"), the element indices the logic shows and hides,
// the description of one side of the panel that lets the left and right
// logic be written once, and the small rules that recur.
//
// Files of the family: fuel_panel.cpp (variables, element callbacks of the
// virtual-cockpit gauge, element chains, gauge records), fuel_panel_update.cpp
// (the per-update logic of the service callbacks), fuel_panel_crossfeed.cpp
// (tank selection with the crossfeed open), fuel_panel_clicks.cpp (click
// actions and the mouse-area lists).
#pragma once

#include <cstdint>

#include "core/element_ids.h"
#include "core/gauge_model.h"
#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"

namespace vintra::fuel_panel {

// Tank codes of the engine tank selectors (tokens 307 and 906).
inline constexpr int32_t kTankNone = 0;
inline constexpr int32_t kTankAll = 1;
inline constexpr int32_t kTankLeftMain = 2;
inline constexpr int32_t kTankRightMain = 3;
inline constexpr int32_t kTankExternal1 = 9;
inline constexpr int32_t kTankExternal2 = 10;

// An external tank holds fuel above this level (percent).
inline constexpr double kExtTankEmptyLevel = 0.005;
// A main tank counts as above 40 on the raw token value (8388608 = full).
inline constexpr double kMainTankLevel = 40.0;
// A transfer test runs while its timer counts 1 to this; the lamp-button
// display likewise.
inline constexpr int kTestTicks = 18;
// The lockout after a transfer test starts here and counts up to 0.
inline constexpr int8_t kTestLockout = -5;

// Element indices by name (core/element_ids.h), the same in both gauges.
namespace ids = el::fuel_panel;

// ---- Module variables (documented names; 0/1 integers unless stated) ----

extern double ext_tank_level_left;   // percent, last "(A:FUEL TANK EXTERNAL1 LEVEL,percent)"
extern double ext_tank_level_right;  // percent, last "(A:FUEL TANK EXTERNAL2 LEVEL,percent)"
extern int32_t lp_cock_guard_open_left;
extern int32_t lp_cock_guard_open_right;
extern int32_t lp_cock_on_left;  // starts at 1; written by the VC gauge's readers only
extern int32_t lp_cock_on_right;
extern int32_t boost_pump_1_on_left;
extern int32_t boost_pump_1_on_right;
extern int32_t transfer_on_left;  // transfer switch at PUMP ON
extern int32_t transfer_on_right;
extern int32_t ext_tank_latch_left;
extern int32_t ext_tank_latch_right;
extern int32_t crossfeed_open;
extern int32_t ext_lamp_lit_left;
extern int32_t ext_lamp_lit_right;
extern uint8_t ext_lamp_blink_left;  // blink phase counter
extern uint8_t ext_lamp_blink_right;
extern int8_t transfer_test_timer_left;  // 0 idle, 1..18 test, -5..-1 lockout
extern int8_t transfer_test_timer_right;
extern int32_t ext_button_pressed_left;
extern int32_t ext_button_pressed_right;
extern int32_t lamp_tick_flag;  // written by the VC gauge's left lamp logic only

// The lamp-button display timers, one pair per gauge: 0 idle, 1..18 while a
// press of the lamp button is shown.
struct LampButtonTimers {
  uint8_t ext_button_timer_left = 0;
  uint8_t ext_button_timer_right = 0;
};
extern LampButtonTimers fuel_panel_button_timers;     // "Vintra Fuel Panel"
extern LampButtonTimers fuel_panel_vc_button_timers;  // "Vintra Fuel Panel_vc"

// ---- Sides --------------------------------------------------------------------

// The tank-selector events of one engine.
struct EngineEvents {
  panel::KeyEventId off;     // code 0
  panel::KeyEventId all;     // code 1
  panel::KeyEventId left;    // code 2
  panel::KeyEventId right;   // code 3
  panel::KeyEventId select;  // the code given as the argument
};
inline constexpr EngineEvents kEngine1Events{
    sim::key::tank_selector_1_off, sim::key::tank_selector_1_all, sim::key::tank_selector_1_left,
    sim::key::tank_selector_1_right, sim::key::tank_selector_1_set};
inline constexpr EngineEvents kEngine2Events{
    sim::key::tank_selector_2_off, sim::key::tank_selector_2_all, sim::key::tank_selector_2_left,
    sim::key::tank_selector_2_right, sim::key::tank_selector_2_set};

struct SidePictures {
  uint32_t cock_off, cock_on, cock_guard;
  uint32_t lamp, lamp_pressed;
  uint32_t transfer_test, transfer_off, transfer_on;
  uint32_t boost1_off, boost1_on, boost2_off, boost2_on;
};

// One side of the panel (LH = engine 1, RH = engine 2). The right side's
// logic is the left side's with every left thing swapped for its right
// counterpart; the few places where the two sides really differ are fields
// of their own (`dry_at_threshold`, the lamp limits, the guard sounds and
// result).
struct FuelSide {
  int index;  // 0 left, 1 right: this side's engine and selector

  double& ext_tank_level;
  int32_t& lp_cock_guard_open;
  int32_t& lp_cock_on;
  int32_t& boost_pump_1_on;
  int32_t& transfer_on;
  int32_t& ext_tank_latch;
  int32_t& ext_lamp_lit;
  uint8_t& ext_lamp_blink;
  int8_t& transfer_test_timer;
  int32_t& ext_button_pressed;
  int32_t& ext_tank_trans;  // shared with the annunciator
  uint8_t LampButtonTimers::*ext_button_timer;

  panel::TokenRecord& engine_running;  // engine_running_left / right, 131 / 166
  panel::TokenRecord& main_tank;       // main_tank_left / right, 291 / 297
  panel::TokenRecord& boost_pump_2;    // boost_pump_2_left / right, 891 / 892
  const char* ext_tank_expression;

  const EngineEvents& engine;        // this side's engine
  const EngineEvents& other_engine;  // the other side's
  int32_t own_main, other_main;      // tank codes: 2 and 3 on the left
  int32_t own_ext, other_ext;        // 9 and 10 on the left
  panel::KeyEventId lp_cock_event;   // toggles this side's LP cock
  panel::KeyEventId boost_pump_2_event;
  SidePictures pictures;

  // With the selector on this side's external tank, the left side finds the
  // tank dry only below 0.005, the right side at 0.005 too.
  bool dry_at_threshold;
  double lamp_steady_level;  // the lamp burns steadily from this level up
  uint8_t lamp_blink_limit;  // blink counter limit: dark one update in limit + 1
  bool writes_tick_flag;     // only the left lamp logic writes lamp_tick_flag
  const char* guard_open_sound;
  const char* guard_close_sound;
  int32_t guard_click_result;

  // The event that selects this side's main tank (LEFT on the left, RIGHT on
  // the right) or the other side's main tank, for either engine.
  panel::KeyEventId own_main_event(const EngineEvents& e) const {
    return index == 0 ? e.left : e.right;
  }
  panel::KeyEventId other_main_event(const EngineEvents& e) const {
    return index == 0 ? e.right : e.left;
  }
};

extern const FuelSide kSides[2];

inline const FuelSide& other_side(const FuelSide& side) { return kSides[1 - side.index]; }

// Tank codes of both selectors as read at one moment, by engine.
struct Selectors {
  int32_t code[2];
  int32_t own(const FuelSide& side) const { return code[side.index]; }
  int32_t other(const FuelSide& side) const { return code[1 - side.index]; }
};

// ---- Recurring rules ------------------------------------------------------------

inline bool holds_fuel(double ext_tank_level) { return ext_tank_level > kExtTankEmptyLevel; }
inline bool above_40(const panel::TokenRecord& main_tank) {
  return main_tank.value > kMainTankLevel;
}

inline void evaluate_ext_tank(const FuelSide& side) {
  panel::execute_calculator_code(side.ext_tank_expression, &side.ext_tank_level, nullptr, nullptr);
}
inline void evaluate_ext_tanks() {
  evaluate_ext_tank(kSides[0]);
  evaluate_ext_tank(kSides[1]);
}

// Refreshes both selectors and returns their codes.
inline Selectors read_selectors() {
  panel::lookup_var(&tank_selector_1_var);
  panel::lookup_var(&tank_selector_2_var);
  return {{panel::token_int32(tank_selector_1_var), panel::token_int32(tank_selector_2_var)}};
}

inline void send(panel::KeyEventId event, int32_t value = 0) {
  panel::post_key_event(event, value);
}
// "Select t for an engine": code 0 through the engine's off event, any other
// code through its select event with the code.
inline void select_tank(const EngineEvents& engine, int32_t code) {
  if (code == kTankNone) {
    send(engine.off, 0);
  } else {
    send(engine.select, code);
  }
}

// Lockout step of a test timer: -5..-2 count up, -1 ends the lockout,
// anything else is left alone.
inline void lockout_step(int8_t& timer) {
  if (timer < -1) {
    timer = static_cast<int8_t>(timer + 1);
  } else if (timer == -1) {
    timer = 0;
  }
}

// Step 10 of the per-update logic: with the crossfeed open, the switch
// combination chooses the tank of each engine.
void select_crossfeed_tanks(const Selectors& selectors);

// Service callbacks of the two gauges.
void PANEL_CALL fuel_panel_service(panel::GaugeHeader* gauge, uint32_t phase, uint32_t extra);
void PANEL_CALL fuel_panel_vc_service(panel::GaugeHeader* gauge, uint32_t phase, uint32_t extra);

// The mouse-area lists of the two gauges: the same areas, each gauge's lamp
// buttons working that gauge's display timers.
inline constexpr int kMouseRecords = 30;
struct MouseAreas {
  panel::MouseRect at[kMouseRecords];
};
extern const MouseAreas fuel_panel_mouse;
extern const MouseAreas fuel_panel_vc_mouse;

}  // namespace vintra::fuel_panel
