// Fuel panels "Vintra Fuel Panel" (2D) and "Vintra Fuel Panel_vc" (virtual
// cockpit): one face (bitmap 2032, 426 x 311) with, for each side, boost
// pumps 1 and 2, an external-tank TRANSFER switch (PUMP ON / OFF / TEST) with
// a green lamp that is also a push button, an LP cock under a red guard, and
// in the middle the CROSSFEED knob.
//
// The panel moves no fuel itself. It steers the engine tank selectors
// (tokens 307 and 906, 32-bit integer tank codes) with key events, choosing
// each engine's tank from boost pump 1, the transfer switches, the crossfeed
// and the tank quantities, and reads both selectors back every update so
// that a selector moved elsewhere moves the switches. Reads tokens 131 / 166
// (engine running, tested for exactly 1.0), 291 / 297 (main tanks, 8388608 =
// full), 308 (crossfeed condition, integer), 891 / 892 (boost pumps 2),
// 895 / 896 (LP cocks, VC gauge only), 1 (VC lamp pacing) and the external
// tank levels in percent through the calculator. Boost pumps 2 and the LP
// cocks are toggled by key event and only shown. Writes
// `ext_tank_trans_left` / `ext_tank_trans_right`, which the annunciator
// turns into its EXT. TANK TRANS lights.
//
// Both gauges run the whole per-update logic on one shared state; they
// differ in the VC gauge's element callbacks, a lockout step with the
// crossfeed open that only the VC gauge takes, and their own lamp-button
// timers. While both are on the panel a transfer test runs at twice the
// speed, as each service call advances it.
//
// This file: the module variables, the two sides, the VC gauge's element
// callbacks (LP cock readers, lamp logic), the element chains and the gauge
// records.
#include "fuel/fuel_panel.h"

#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"

namespace vintra::fuel_panel {

using namespace panel;
using namespace sim;

double ext_tank_level_left = 0.0;
double ext_tank_level_right = 0.0;
int32_t lp_cock_guard_open_left = 0;
int32_t lp_cock_guard_open_right = 0;
int32_t lp_cock_on_left = 1;
int32_t lp_cock_on_right = 1;
int32_t boost_pump_1_on_left = 0;
int32_t boost_pump_1_on_right = 0;
int32_t transfer_on_left = 0;
int32_t transfer_on_right = 0;
int32_t ext_tank_latch_left = 0;
int32_t ext_tank_latch_right = 0;
int32_t crossfeed_open = 0;
int32_t ext_lamp_lit_left = 0;
int32_t ext_lamp_lit_right = 0;
uint8_t ext_lamp_blink_left = 0;
uint8_t ext_lamp_blink_right = 0;
int8_t transfer_test_timer_left = 0;
int8_t transfer_test_timer_right = 0;
int32_t ext_button_pressed_left = 0;
int32_t ext_button_pressed_right = 0;
int32_t lamp_tick_flag = 0;

LampButtonTimers fuel_panel_button_timers;
LampButtonTimers fuel_panel_vc_button_timers;

constinit const FuelSide kSides[2] = {
    {
        .index = 0,
        .ext_tank_level = ext_tank_level_left,
        .lp_cock_guard_open = lp_cock_guard_open_left,
        .lp_cock_on = lp_cock_on_left,
        .boost_pump_1_on = boost_pump_1_on_left,
        .transfer_on = transfer_on_left,
        .ext_tank_latch = ext_tank_latch_left,
        .ext_lamp_lit = ext_lamp_lit_left,
        .ext_lamp_blink = ext_lamp_blink_left,
        .transfer_test_timer = transfer_test_timer_left,
        .ext_button_pressed = ext_button_pressed_left,
        .ext_tank_trans = ext_tank_trans_left,
        .ext_button_timer = &LampButtonTimers::ext_button_timer_left,
        .engine_running = engine_running_left_var,
        .main_tank = main_tank_left_var,
        .boost_pump_2 = boost_pump_2_left_var,
        .ext_tank_expression = "(A:FUEL TANK EXTERNAL1 LEVEL,percent)",
        .engine = kEngine1Events,
        .other_engine = kEngine2Events,
        .own_main = kTankLeftMain,
        .other_main = kTankRightMain,
        .own_ext = kTankExternal1,
        .other_ext = kTankExternal2,
        .lp_cock_event = key::lp_cock_left_toggle,
        .boost_pump_2_event = key::boost_pump_2_left_toggle,
        .pictures = {.cock_off = ids::lp_cock_left_off,
                     .cock_on = ids::lp_cock_left_on,
                     .cock_guard = ids::lp_cock_left_guard,
                     .lamp = ids::ext_tank_left_lamp,
                     .lamp_pressed = ids::ext_tank_left_lamp_pressed,
                     .transfer_test = ids::transfer_left_test,
                     .transfer_off = ids::transfer_left_off,
                     .transfer_on = ids::transfer_left_pump_on,
                     .boost1_off = ids::boost_pump_1_left_off,
                     .boost1_on = ids::boost_pump_1_left_on,
                     .boost2_off = ids::boost_pump_2_left_off,
                     .boost2_on = ids::boost_pump_2_left_on},
        .dry_at_threshold = false,
        .lamp_steady_level = 0.2,
        .lamp_blink_limit = 4,
        .writes_tick_flag = true,
        .guard_open_sound = "Sound\\Click3.wav",
        .guard_close_sound = "Sound\\Click3.wav",
        .guard_click_result = 0,
    },
    {
        .index = 1,
        .ext_tank_level = ext_tank_level_right,
        .lp_cock_guard_open = lp_cock_guard_open_right,
        .lp_cock_on = lp_cock_on_right,
        .boost_pump_1_on = boost_pump_1_on_right,
        .transfer_on = transfer_on_right,
        .ext_tank_latch = ext_tank_latch_right,
        .ext_lamp_lit = ext_lamp_lit_right,
        .ext_lamp_blink = ext_lamp_blink_right,
        .transfer_test_timer = transfer_test_timer_right,
        .ext_button_pressed = ext_button_pressed_right,
        .ext_tank_trans = ext_tank_trans_right,
        .ext_button_timer = &LampButtonTimers::ext_button_timer_right,
        .engine_running = engine_running_right_var,
        .main_tank = main_tank_right_var,
        .boost_pump_2 = boost_pump_2_right_var,
        .ext_tank_expression = "(A:FUEL TANK EXTERNAL2 LEVEL,percent)",
        .engine = kEngine2Events,
        .other_engine = kEngine1Events,
        .own_main = kTankRightMain,
        .other_main = kTankLeftMain,
        .own_ext = kTankExternal2,
        .other_ext = kTankExternal1,
        .lp_cock_event = key::lp_cock_right_toggle,
        .boost_pump_2_event = key::boost_pump_2_right_toggle,
        .pictures = {.cock_off = ids::lp_cock_right_off,
                     .cock_on = ids::lp_cock_right_on,
                     .cock_guard = ids::lp_cock_right_guard,
                     .lamp = ids::ext_tank_right_lamp,
                     .lamp_pressed = ids::ext_tank_right_lamp_pressed,
                     .transfer_test = ids::transfer_right_test,
                     .transfer_off = ids::transfer_right_off,
                     .transfer_on = ids::transfer_right_pump_on,
                     .boost1_off = ids::boost_pump_1_right_off,
                     .boost1_on = ids::boost_pump_1_right_on,
                     .boost2_off = ids::boost_pump_2_right_off,
                     .boost2_on = ids::boost_pump_2_right_on},
        .dry_at_threshold = true,
        .lamp_steady_level = 0.22,
        .lamp_blink_limit = 6,
        .writes_tick_flag = false,
        .guard_open_sound = "sound\\Click3.wav",
        .guard_close_sound = "Sound\\Click3.wav",
        .guard_click_result = 1,
    },
};

namespace {

// ---- Element callbacks of the virtual-cockpit gauge ---------------------------

// LP cock readers: the cock is on while its token (895 / 896) is non-zero.
template <int S>
double PANEL_CALL lp_cock_reader(Element* element) {
  kSides[S].lp_cock_on = element->source.token.value != 0 ? 1 : 0;
  return 0.0;
}

// Lamp logic. From the steady level up the lamp burns; between empty and the
// steady level it blinks, dark one update in `lamp_blink_limit` + 1 (and a
// running transfer test puts it out at once); an empty tank sets the latch
// and puts the lamp out unless a test runs.
template <int S>
double PANEL_CALL lamp_logic(Element* element) {
  const FuelSide& side = kSides[S];
  if (side.writes_tick_flag) lamp_tick_flag = element->source.token.value != 0 ? 1 : 0;
  evaluate_ext_tank(side);
  const double level = side.ext_tank_level;
  const bool testing = side.transfer_test_timer > 0;
  if (level >= side.lamp_steady_level) {
    side.ext_lamp_lit = 1;
    side.ext_lamp_blink = 0;
  }
  if (level > kExtTankEmptyLevel && level < side.lamp_steady_level) {
    if (testing && side.ext_lamp_lit != 0) {
      side.ext_lamp_blink = side.lamp_blink_limit;
      side.ext_lamp_lit = 0;
    }
    if (!testing) {
      if (side.ext_lamp_blink >= side.lamp_blink_limit) {
        side.ext_lamp_blink = 0;
      } else {
        ++side.ext_lamp_blink;
        side.ext_lamp_lit = side.ext_lamp_blink >= 2 ? 1 : 0;
      }
    }
  }
  if (level <= kExtTankEmptyLevel) {
    side.ext_tank_latch = 1;
    if ((side.ext_lamp_lit != 0 || side.ext_lamp_blink != 0) && !testing) side.ext_lamp_lit = 0;
  }
  return 0.0;
}

// ---- Element chains --------------------------------------------------------------

constexpr uint32_t kIconMode = 11;

constexpr Element icon(int32_t bitmap, PixelPoint position, uint32_t draw_flags,
                       const FailureEntry* failure = nullptr) {
  return {.kind = ElementKind::Icon,
          .resource_id = bitmap,
          .position = position,
          .failure = failure,
          .draw_flags = draw_flags,
          .icon_mode = kIconMode};
}

using PanelElements = PlacedElements<ids::kCount>;

// The LH lamps, unlike the RH ones, are also lit by the panel lighting.
constexpr uint32_t kLhLampHidden = kDrawBrightHidden | kDrawNightLit;  // 0x40004007

// The 2D gauge's chain; the VC gauge's adds element tokens and callbacks.
// clang-format off
constexpr PanelElements kPanelElements = {{
    {ids::face, static_image(2032, kDrawLitImage)},  // 0: face with all labels
    {ids::lp_cock_right_off, icon(9006, {245, 26}, kDrawLitHidden)},  // 1: RH LP cock lever, cock off
    {ids::lp_cock_right_on, icon(9012, {245, 27}, kDrawLitImage)},  // 2: RH LP cock lever, cock on
    {ids::lp_cock_right_guard, icon(2038, {240, 18}, kDrawLitImage)},  // 3: RH LP cock guard closed
    {ids::lp_cock_left_off, icon(9006, {165, 25}, kDrawLitHidden)},  // 4: LH LP cock lever, cock off
    {ids::lp_cock_left_on, icon(9012, {165, 26}, kDrawLitImage)},  // 5: LH LP cock lever, cock on
    {ids::lp_cock_left_guard, icon(2038, {158, 17}, kDrawLitImage)},  // 6: LH LP cock guard closed
    {ids::ext_tank_right_lamp, icon(2080, {298, 254}, kDrawBrightHidden, kLampFailure)},  // 7: RH EXT. TANK lamp lit
    {ids::ext_tank_right_lamp_pressed, icon(2080, {297, 253}, kDrawBrightHidden, kLampFailure)},  // 8: RH lamp lit and pressed in
    {ids::transfer_right_test, icon(2044, {237, 225}, kDrawLitHidden)},  // 9: RH transfer at TEST
    {ids::transfer_right_off, icon(2050, {237, 225}, kDrawLitImage)},  // 10: RH transfer at OFF
    {ids::transfer_right_pump_on, icon(2056, {237, 225}, kDrawLitHidden)},  // 11: RH transfer at PUMP ON
    {ids::ext_tank_left_lamp, icon(2080, {92, 251}, kLhLampHidden, kLampFailure)},  // 12: LH EXT. TANK lamp lit
    {ids::ext_tank_left_lamp_pressed, icon(2080, {93, 250}, kLhLampHidden, kLampFailure)},  // 13: LH lamp lit and pressed in
    {ids::transfer_left_test, icon(2044, {149, 224}, kDrawLitHidden)},  // 14: LH transfer at TEST
    {ids::transfer_left_off, icon(2050, {149, 224}, kDrawLitImage)},  // 15: LH transfer at OFF
    {ids::transfer_left_pump_on, icon(2056, {149, 224}, kDrawLitHidden)},  // 16: LH transfer at PUMP ON
    {ids::boost_pump_2_right_off, icon(2044, {357, 65}, kDrawLitHidden)},  // 17: RH boost pump 2 OFF
    {ids::boost_pump_2_right_on, icon(2056, {357, 65}, kDrawLitHidden)},  // 18: RH boost pump 2 ON
    {ids::boost_pump_1_right_off, icon(2044, {299, 64}, kDrawLitHidden)},  // 19: RH boost pump 1 OFF
    {ids::boost_pump_1_right_on, icon(2056, {299, 64}, kDrawLitHidden)},  // 20: RH boost pump 1 ON
    {ids::boost_pump_1_left_off, icon(2044, {94, 60}, kDrawLitImage)},  // 21: LH boost pump 1 OFF
    {ids::boost_pump_1_left_on, icon(2056, {94, 60}, kDrawLitHidden)},  // 22: LH boost pump 1 ON
    {ids::boost_pump_2_left_off, icon(2044, {34, 59}, kDrawLitImage)},  // 23: LH boost pump 2 OFF
    {ids::boost_pump_2_left_on, icon(2056, {34, 59}, kDrawLitHidden)},  // 24: LH boost pump 2 ON
    {ids::crossfeed_knob_open, icon(2062, {191, 174}, kDrawLitHidden)},  // 25: crossfeed knob turned open
    {ids::crossfeed_legend_off, icon(2068, {199, 132}, kDrawLitImage)},  // 26: crossfeed legend OFF
    {ids::crossfeed_legend_on, icon(2074, {199, 132}, kDrawLitHidden)},  // 27: crossfeed legend ON
}};
// clang-format on
// Every row is filled in: the last one is the ON legend.
static_assert(kPanelElements.at[ids::crossfeed_legend_on].resource_id == 2074);

constexpr PanelElements vc_elements() {
  PanelElements e = kPanelElements;
  e.at[ids::lp_cock_right_off].source = {.token = {.id = tok::lp_cock_right},
                                         .update = lp_cock_reader<1>};
  e.at[ids::lp_cock_left_off].source = {.token = {.id = tok::lp_cock_left},
                                        .update = lp_cock_reader<0>};
  e.at[ids::ext_tank_right_lamp].source = {.token = {.id = tok::electrics_on},
                                           .update = lamp_logic<1>};
  e.at[ids::ext_tank_left_lamp].source = {.token = {.id = tok::electrics_on},
                                          .update = lamp_logic<0>};
  // The right cock is read a second time from the RH boost pump 2 picture.
  e.at[ids::boost_pump_2_right_off].source = {.token = {.id = tok::lp_cock_right},
                                              .update = lp_cock_reader<1>};
  return e;
}
constexpr PanelElements kVcPanelElements = vc_elements();

constinit ElementChain fuel_panel_vc_chain{&fuel_panel_vc_gauge, kVcPanelElements.at};
constinit ElementChain fuel_panel_chain{&fuel_panel_gauge, kPanelElements.at};

}  // namespace
}  // namespace vintra::fuel_panel

namespace vintra {

constinit panel::GaugeHeader fuel_panel_vc_gauge =
    panel::gauge_record("Vintra Fuel Panel_vc", fuel_panel::fuel_panel_vc_chain.list, 138,
                        fuel_panel::fuel_panel_vc_mouse.at, fuel_panel::fuel_panel_vc_service);
constinit panel::GaugeHeader fuel_panel_gauge =
    panel::gauge_record("Vintra Fuel Panel", fuel_panel::fuel_panel_chain.list, 138,
                        fuel_panel::fuel_panel_mouse.at, fuel_panel::fuel_panel_service);

}  // namespace vintra
