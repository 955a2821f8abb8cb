// Fuel panels: the per-update logic that both gauges' service callbacks run
// at phase 6 on the shared panel state. In order:
//   1. boost pump 2 pictures from tokens 891 / 892;
//   2. latch release: engine flag exactly 1.0 and fuel in the external tank;
//   3. both selectors (307, 906) and the crossfeed condition (308) read once;
//      the codes read here hold for the rest of the update;
//   4. crossfeed closed: recognition of an opened crossfeed, then each side
//      follows its own selector; crossfeed open: main tanks and external
//      tanks read, the VC gauge's lockout step, then tank selection by the
//      switch combination (fuel_panel_crossfeed.cpp);
//   5. boost pump 1 pictures;
//   6. transfer tests, left then right;
//   7. lamp-button displays, left then right;
//   8. guards and LP cocks;
//   9. transfer pictures and the EXT. TANK TRANS requests, left then right,
//      while no test or lockout runs on that side.
#include "fuel/fuel_panel.h"

namespace vintra::fuel_panel {
namespace {

using namespace panel;

// A pair of pictures of one switch: exactly one of the two is shown.
void show_switch(Element* background, uint32_t off, uint32_t on, bool is_on) {
  show_element_if(background, off, !is_on);
  show_element_if(background, on, is_on);
}

void show_boost_pump_2(Element* background, const FuelSide& side) {
  lookup_var(&side.boost_pump_2);
  show_switch(background, side.pictures.boost2_off, side.pictures.boost2_on,
              side.boost_pump_2.value != 0.0);
}

void release_latch(const FuelSide& side) {
  lookup_var(&side.engine_running);
  evaluate_ext_tank(side);
  if (side.engine_running.value == 1.0 && side.ext_tank_latch != 0 &&
      holds_fuel(side.ext_tank_level)) {
    side.ext_tank_latch = 0;
  }
}

void show_crossfeed(Element* background, bool open) {
  show_element_if(background, ids::crossfeed_knob_open, open);
  show_element_if(background, ids::crossfeed_legend_off, !open);
  show_element_if(background, ids::crossfeed_legend_on, open);
}

// A selector on a code of the other side, with the crossfeed condition
// present, means the crossfeed was opened elsewhere.
void recognise_crossfeed(Element* background, const Selectors& s) {
  const int32_t s1 = s.code[0];
  const int32_t s2 = s.code[1];
  const bool crossed =
      s1 == kTankRightMain || s1 == kTankExternal2 || s2 == kTankLeftMain || s2 == kTankExternal1;
  if (crossed && token_int32(crossfeed_var) != 0) {
    show_crossfeed(background, true);
    play_click("sound\\qmrt_rsw_cl1.wav");
    crossfeed_open = 1;
  } else {
    show_crossfeed(background, false);
  }
}

// The transfer switch back at OFF with the lamp out, unless a test or its
// lockout runs or the latch holds the switch at PUMP ON; then the lockout
// takes its step instead.
void drop_transfer_picture_or_step(Element* background, const FuelSide& side) {
  if (side.transfer_test_timer == 0 && side.ext_tank_latch == 0) {
    show_element(background, side.pictures.transfer_off);
    hide_element(background, side.pictures.transfer_on);
    hide_element(background, side.pictures.lamp);
  } else {
    lockout_step(side.transfer_test_timer);
  }
}

// With the crossfeed closed each side follows its own selector code.
void follow_selector(Element* background, const FuelSide& side, const Selectors& s) {
  const SidePictures& p = side.pictures;
  const int32_t code = s.own(side);
  if (code == side.own_ext) {
    // Feeding from this side's external tank: pump 1 and transfer on.
    show_switch(background, p.boost1_off, p.boost1_on, true);
    if (side.transfer_test_timer == 0) {
      hide_element(background, p.transfer_off);
      show_element(background, p.transfer_on);
    } else {
      lockout_step(side.transfer_test_timer);
    }
    show_element_if(background, p.lamp, side.ext_lamp_lit > 0);
    side.transfer_on = 1;
    side.boost_pump_1_on = 1;
    const bool dry = side.dry_at_threshold ? side.ext_tank_level <= kExtTankEmptyLevel
                                           : side.ext_tank_level < kExtTankEmptyLevel;
    if (side.transfer_test_timer <= 0 && dry) {
      // The external tank has run dry: back to the main tank, the switch
      // held at PUMP ON by the latch.
      side.ext_tank_latch = 1;
      send(side.own_main_event(side.engine));
    }
  } else if (code == side.own_main) {
    show_switch(background, p.boost1_off, p.boost1_on, true);
    drop_transfer_picture_or_step(background, side);
    side.boost_pump_1_on = 1;
    if (side.transfer_on == 1) {
      if (side.ext_tank_latch == 0) {
        side.transfer_on = 0;
      } else if (holds_fuel(side.ext_tank_level)) {
        // Fuel is back in the latched external tank: take it again.
        send(side.engine.select, side.own_ext);
      }
    }
  } else if (code == kTankNone) {
    show_switch(background, p.boost1_off, p.boost1_on, false);
    if (side.transfer_test_timer == 0 && side.ext_tank_latch == 0) {
      show_element(background, p.transfer_off);
      hide_element(background, p.transfer_on);
      hide_element(background, p.lamp);
    }
    side.boost_pump_1_on = 0;
    if (side.transfer_on == 1 && side.ext_tank_latch == 0) side.transfer_on = 0;
  } else if (code == side.other_main || code == side.other_ext) {
    // Feeding from the other side: the crossfeed is open.
    show_switch(background, p.boost1_off, p.boost1_on, false);
    drop_transfer_picture_or_step(background, side);
    if (side.transfer_on == 1 && side.ext_tank_latch == 0) side.transfer_on = 0;
    crossfeed_open = 1;
  } else if (code == kTankAll) {
    // All tanks is not a closed-crossfeed setting.
    if (holds_fuel(side.ext_tank_level)) {
      send(side.engine.select, side.own_ext);
    } else {
      send(side.own_main_event(side.engine));
    }
  } else {
    send(side.own_main_event(side.engine));
  }
}

void run_transfer_test(Element* background, const FuelSide& side, LampButtonTimers& timers,
                       const Selectors& s) {
  int8_t& timer = side.transfer_test_timer;
  if (timer <= 0) return;
  timer = static_cast<int8_t>(timer + 1);  // at most 18 before the step
  const SidePictures& p = side.pictures;
  uint8_t& button_timer = timers.*side.ext_button_timer;
  if (timer <= kTestTicks) {
    hide_element(background, p.transfer_off);
    hide_element(background, p.transfer_on);
    show_element(background, p.transfer_test);
    if (button_timer != 0) {
      // A test cancels this gauge's lamp-button display.
      play_click("sound\\QMRT_Click3.wav");
      hide_element(background, p.lamp_pressed);
      side.ext_button_pressed = 0;
      button_timer = 0;
    }
    if (side.ext_lamp_lit == 1) show_element(background, p.lamp);
    return;
  }
  // End of the test: switch at OFF, engine back on its main tank.
  show_element(background, p.transfer_off);
  hide_element(background, p.transfer_on);
  hide_element(background, p.transfer_test);
  hide_element(background, p.lamp);
  side.ext_tank_trans = 0;
  side.transfer_on = 0;
  play_click("sound\\Click4.wav");
  const int32_t own = s.own(side);
  if (own == kTankAll || own == side.own_ext) {
    if (crossfeed_open == 1 && s.other(side) == side.own_ext) {
      send(side.own_main_event(side.other_engine));
    }
    send(side.own_main_event(side.engine));
  }
  timer = kTestLockout;
}

void run_lamp_button_display(Element* background, const FuelSide& side, LampButtonTimers& timers) {
  uint8_t& button_timer = timers.*side.ext_button_timer;
  if (button_timer == 0) return;
  ++button_timer;  // at most 18 before the step
  if (button_timer <= kTestTicks) {
    if (lamp_tick_flag == 1) show_element(background, side.pictures.lamp_pressed);
    return;
  }
  play_click("sound\\QMRT_Click3.wav");
  hide_element(background, side.pictures.lamp_pressed);
  if (side.ext_button_pressed != 0) {
    if (side.ext_lamp_lit == 1) show_element(background, side.pictures.lamp);
    side.ext_button_pressed = 0;
  }
  button_timer = 0;
}

void show_transfer_and_alert(Element* background, const FuelSide& side) {
  if (side.transfer_test_timer != 0) return;
  const SidePictures& p = side.pictures;
  if (side.transfer_on == 1) {
    hide_element(background, p.transfer_off);
    show_element(background, p.transfer_on);
    hide_element(background, p.transfer_test);
    show_element_if(background, p.lamp, side.ext_lamp_lit == 1);
    side.ext_tank_trans = side.ext_tank_level <= kExtTankEmptyLevel ? 1 : 0;
  } else {
    show_element(background, p.transfer_off);
    hide_element(background, p.transfer_on);
    hide_element(background, p.transfer_test);
    hide_element(background, p.lamp);
    side.ext_tank_trans = 0;
  }
}

void update_panel(Element* background, LampButtonTimers& timers, bool lockout_with_crossfeed) {
  const FuelSide& left = kSides[0];
  const FuelSide& right = kSides[1];

  show_boost_pump_2(background, left);
  show_boost_pump_2(background, right);

  release_latch(left);
  release_latch(right);

  const Selectors s = read_selectors();
  lookup_var(&crossfeed_var);

  if (crossfeed_open == 0) {
    recognise_crossfeed(background, s);
    follow_selector(background, left, s);
    follow_selector(background, right, s);
  } else {
    show_crossfeed(background, true);
    lookup_var(&main_tank_left_var);
    lookup_var(&main_tank_right_var);
    evaluate_ext_tanks();
    if (lockout_with_crossfeed) {
      lockout_step(transfer_test_timer_left);
      lockout_step(transfer_test_timer_right);
    }
    select_crossfeed_tanks(s);
  }

  for (const FuelSide& side : kSides) {
    show_switch(background, side.pictures.boost1_off, side.pictures.boost1_on,
                side.boost_pump_1_on == 1);
  }

  run_transfer_test(background, left, timers, s);
  run_transfer_test(background, right, timers, s);
  run_lamp_button_display(background, left, timers);
  run_lamp_button_display(background, right, timers);

  show_element_if(background, ids::lp_cock_left_guard, lp_cock_guard_open_left != 1);
  show_element_if(background, ids::lp_cock_right_guard, lp_cock_guard_open_right != 1);
  show_switch(background, ids::lp_cock_left_off, ids::lp_cock_left_on, lp_cock_on_left == 1);
  show_switch(background, ids::lp_cock_right_off, ids::lp_cock_right_on, lp_cock_on_right == 1);

  show_transfer_and_alert(background, left);
  show_transfer_and_alert(background, right);
}

}  // namespace

void PANEL_CALL fuel_panel_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  update_panel(background_of(gauge), fuel_panel_button_timers, false);
}

// The VC gauge also lets a transfer-test lockout run out while the crossfeed
// is open.
void PANEL_CALL fuel_panel_vc_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  update_panel(background_of(gauge), fuel_panel_vc_button_timers, true);
}

}  // namespace vintra::fuel_panel
