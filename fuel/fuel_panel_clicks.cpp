// Fuel panels: the click actions and the mouse-area lists. The actions are
// the same on both gauges; they change the shared state and send key events,
// and the pictures follow at the next update. Only the lamp buttons differ:
// each works its own gauge's display timer.
#include "fuel/fuel_panel.h"

namespace vintra::fuel_panel {
namespace {

using namespace panel;

// The lamp-button display timers by gauge.
constexpr int kPanel2d = 0;  // "Vintra Fuel Panel"
constexpr int kPanelVc = 1;  // "Vintra Fuel Panel_vc"
LampButtonTimers* const kButtonTimers[2] = {&fuel_panel_button_timers,
                                            &fuel_panel_vc_button_timers};

// The guard closes only over a cock that is on.
template <int S>
int32_t PANEL_CALL lp_cock_guard_click(PointerRecord*, uint32_t) {
  const FuelSide& side = kSides[S];
  if (side.lp_cock_guard_open == 0) {
    play_click(side.guard_open_sound);
    side.lp_cock_guard_open = 1;
  } else if (side.lp_cock_on == 1) {
    play_click(side.guard_close_sound);
    side.lp_cock_guard_open = 0;
  }
  return side.guard_click_result;
}

template <int S>
int32_t PANEL_CALL lp_cock_switch_click(PointerRecord*, uint32_t) {
  const FuelSide& side = kSides[S];
  if (side.lp_cock_guard_open == 1) {
    play_click("sound\\Click4.wav");
    send(side.lp_cock_event);
  }
  return 1;
}

template <int S>
int32_t PANEL_CALL boost_pump_2_click(PointerRecord*, uint32_t) {
  play_click("sound\\Click4.wav");
  send(kSides[S].boost_pump_2_event);
  return 1;
}

// Boost pump 1 on: the engine takes its external tank when it holds fuel and
// the transfer is wanted, else a main tank (with the crossfeed open the
// other one, or all tanks, when its own is nearly empty). Off: with the
// crossfeed closed the engine's selector goes off and the latch is set; with
// it open the engine draws from the other side if that side feeds.
template <int S>
int32_t PANEL_CALL boost_pump_1_click(PointerRecord*, uint32_t) {
  const FuelSide& side = kSides[S];
  const FuelSide& other = other_side(side);
  play_click("sound\\Click4.wav");
  const Selectors s = read_selectors();
  lookup_var(&side.main_tank);
  evaluate_ext_tanks();
  const int32_t own = s.own(side);
  const int32_t theirs = s.other(side);
  const bool own_fuel = holds_fuel(side.ext_tank_level);
  const bool own_main_above_40 = above_40(side.main_tank);
  if (side.boost_pump_1_on == 0) {
    if (crossfeed_open == 0) {
      if (own == kTankNone && side.transfer_on == 0) {
        send(side.own_main_event(side.engine));
      } else if (own_fuel) {
        send(side.engine.select, side.own_ext);
      } else {
        send(side.own_main_event(side.engine));
      }
    } else if (own == kTankNone && side.transfer_on == 0) {
      send(own_main_above_40 ? side.own_main_event(side.engine)
                             : side.other_main_event(side.engine));
    } else if (own_fuel && side.transfer_on == 1) {
      if (theirs == kTankNone) send(side.other_engine.select, side.own_ext);
      send(side.engine.select, side.own_ext);
    } else if (own_main_above_40) {
      send(side.own_main_event(side.engine));
    } else if (theirs != kTankNone) {
      send(side.engine.all);
    } else {
      send(side.other_main_event(side.engine));
    }
    side.boost_pump_1_on = 1;
  } else {
    if (crossfeed_open == 0) {
      side.ext_tank_latch = 1;
      send(side.engine.off);
    } else if (theirs == kTankNone || theirs == side.other_main ||
               (theirs == side.other_ext && !holds_fuel(other.ext_tank_level))) {
      send(side.other_main_event(side.engine));
    } else if (other.boost_pump_1_on == 1) {
      send(side.engine.select, side.other_ext);
    } else {
      send(side.engine.off);
    }
    side.boost_pump_1_on = 0;
  }
  return 1;
}

// Upper part of the transfer switch: PUMP ON and back to OFF. Turning it on
// with the engine stopped or the tank empty only sets the latch; with the
// engine on its main tank and fuel outside it moves the engine (and with the
// crossfeed open the other engine on the same tank) to the external tank.
template <int S>
int32_t PANEL_CALL transfer_switch_click(PointerRecord*, uint32_t) {
  const FuelSide& side = kSides[S];
  play_click("sound\\Click4.wav");
  lookup_var(&side.engine_running);
  const Selectors s = read_selectors();
  const int32_t own = s.own(side);
  const int32_t theirs = s.other(side);
  const bool own_fuel = holds_fuel(side.ext_tank_level);  // as last evaluated
  if (side.transfer_on == 0) {
    if (side.engine_running.value == 0.0 || !own_fuel) side.ext_tank_latch = 1;
    if (own == side.own_main && side.ext_tank_latch == 0 && own_fuel) {
      if (crossfeed_open == 1 && theirs == side.own_main) {
        send(side.other_engine.select, side.own_ext);
      }
      send(side.engine.select, side.own_ext);
    }
    side.transfer_on = 1;
  } else {
    if (own == side.own_ext) {
      if (crossfeed_open == 1 && theirs == side.own_ext) {
        send(side.own_main_event(side.other_engine));
      }
      send(side.own_main_event(side.engine));
    }
    side.transfer_on = 0;
  }
  return 1;
}

// Lower part of the transfer switch: starts a transfer test (restarting one
// that runs). An empty tank raises the EXT. TANK TRANS request for the test;
// with fuel the engine runs on the external tank while the test lasts.
template <int S>
int32_t PANEL_CALL transfer_test_click(PointerRecord*, uint32_t) {
  const FuelSide& side = kSides[S];
  play_click("sound\\Click4.wav");
  side.transfer_test_timer = 1;
  const Selectors s = read_selectors();
  const bool own_fuel = holds_fuel(side.ext_tank_level);  // as last evaluated
  if (!own_fuel) side.ext_tank_trans = 1;
  if (s.own(side) == side.own_main && side.ext_tank_latch == 0 && own_fuel) {
    if (crossfeed_open == 1 && s.other(side) == side.own_main) {
      send(side.other_engine.select, side.own_ext);
    }
    send(side.engine.select, side.own_ext);
  } else {
    side.transfer_on = 0;
  }
  return 0;
}

// The lamp button clicks once per press shown; a second press restarts the
// display without a second click. G is the gauge whose timer the press starts.
template <int S, int G>
int32_t PANEL_CALL lamp_button_click(PointerRecord*, uint32_t) {
  const FuelSide& side = kSides[S];
  if (side.ext_button_pressed == 0) {
    play_click("sound\\QMRT_Click3.wav");
    side.ext_button_pressed = 1;
  }
  kButtonTimers[G]->*side.ext_button_timer = 1;
  return 0;
}

// Opening only sets the state (the next update selects the tanks); closing
// puts each engine back on its own side: external tank with the transfer on
// and fuel in it, else its main tank, or off when its boost pump 1 is off.
int32_t PANEL_CALL crossfeed_knob_click(PointerRecord*, uint32_t) {
  if (crossfeed_open == 0) {
    crossfeed_open = 1;
  } else {
    for (const FuelSide& side : kSides) {
      if (side.boost_pump_1_on == 1) {
        if (side.transfer_on == 1 && holds_fuel(side.ext_tank_level)) {
          send(side.engine.select, side.own_ext);
        } else {
          send(side.own_main_event(side.engine));
        }
      } else {
        send(side.engine.off);
      }
    }
    crossfeed_open = 0;
  }
  play_click("sound\\qmrt_rsw_cl1.wav");
  return 0;
}

constexpr uint32_t kClick = kMouseLeftSingle;

template <int G>
constexpr MouseAreas mouse_areas() {
  return {{
      mouse_parent({0, 0, 0, 0}),
      mouse_parent({145, 0, 135, 130}, 0xab27),                                    // LP cocks
      mouse_child({0, 78, 56, 40}, kCursorHand, kClick, lp_cock_guard_click<0>),   // LH guard
      mouse_child({80, 78, 56, 40}, kCursorHand, kClick, lp_cock_guard_click<1>),  // RH guard
      mouse_child({0, 0, 56, 70}, kCursorHand, kClick, lp_cock_switch_click<0>),   // LH cock
      mouse_child({80, 0, 56, 70}, kCursorHand, kClick, lp_cock_switch_click<1>),  // RH cock
      mouse_end_parent(),
      mouse_parent({23, 42, 114, 109}, 0xab14),                                   // LH boost pumps
      mouse_child({57, 0, 57, 109}, kCursorHand, kClick, boost_pump_1_click<0>),  // LH pump 1
      mouse_child({0, 0, 56, 109}, kCursorHand, kClick, boost_pump_2_click<0>),   // LH pump 2
      mouse_end_parent(),
      mouse_parent({286, 45, 114, 109}, 0xab14),                                  // RH boost pumps
      mouse_child({0, 0, 56, 109}, kCursorHand, kClick, boost_pump_1_click<1>),   // RH pump 1
      mouse_child({57, 0, 56, 109}, kCursorHand, kClick, boost_pump_2_click<1>),  // RH pump 2
      mouse_end_parent(),
      mouse_parent({133, 221, 63, 88}, 0xaa42),                                    // LH transfer
      mouse_child({0, 0, 63, 54}, kCursorHand, kClick, transfer_switch_click<0>),  // PUMP ON/OFF
      mouse_child({0, 55, 63, 34}, kCursorDownArrow, kClick, transfer_test_click<0>),  // TEST
      mouse_end_parent(),
      mouse_child({92, 251, 30, 29}, kCursorDownArrow, kClick, lamp_button_click<0, G>),
      mouse_parent({220, 221, 63, 88}, 0xaa42),                                    // RH transfer
      mouse_child({0, 0, 63, 54}, kCursorHand, kClick, transfer_switch_click<1>),  // PUMP ON/OFF
      mouse_child({0, 55, 63, 34}, kCursorDownArrow, kClick, transfer_test_click<1>),  // TEST
      mouse_end_parent(),
      mouse_child({298, 254, 30, 29}, kCursorDownArrow, kClick, lamp_button_click<1, G>),
      mouse_parent({176, 160, 69, 60}, 0xa43c),                                // crossfeed
      mouse_child({0, 0, 69, 60}, kCursorHand, kClick, crossfeed_knob_click),  // knob
      mouse_end_parent(),
      mouse_end_parent(),
      mouse_end(),
  }};
}

}  // namespace

// The lists are exactly full: the last record ends them.
constinit const MouseAreas fuel_panel_mouse = mouse_areas<kPanel2d>();
constinit const MouseAreas fuel_panel_vc_mouse = mouse_areas<kPanelVc>();
static_assert(mouse_areas<kPanel2d>().at[kMouseRecords - 1].kind == MouseKind::End);
static_assert(mouse_areas<kPanel2d>().at[kMouseRecords - 2].kind == MouseKind::EndParent);

}  // namespace vintra::fuel_panel
