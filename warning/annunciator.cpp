// Annunciator panel "Vintra annunciator": 24 lights in two rows of twelve
// columns, a DIM/BRT toggle and a TEST button.
//
// A light is lit by hiding its grey lens cover so the legend strip beneath
// shows through. Each light's element callback evaluates its condition (its
// own element token, or a condition another gauge publishes) and moves the
// light's state; the service callback draws the covers from those states,
// acknowledges new lights by raising master warning (red lights) or master
// caution (yellow lights), runs the lamp test and the 90-tick start-up hold,
// and drives the flaps towards the command the DOORWARN light derives.
//
// Reads: element tokens 576, 566 (generators), 364 (battery), 13 (pitot
// heat), 167, 132 (ignition, 32-bit integers), 658, 639 (fuel pressure), 896,
// 895 (LP cocks), 175, 140 (torque), 183, 148 (oil pressure), 711, 703
// (beta), 868 (door), 176, 141 (inertia separators); private records 329
// (flap position, 0 to 16383), 61, 787 and 785; the calculator's
// "(A:IS SLEW ACTIVE,bool)"; the shared reverse settings, fire warnings,
// external-tank transfer requests and manual-ignition flags.
// Writes: lamp_test_active, master_warning_on, master_caution_on,
// master_warning_latched, flap_command, oil_light_state_left/right; key
// events 66389, 66278, 66279 (door), 65595, 65597, 65599 and 66276 (flaps).
#include <cstddef>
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

// 0 normal operation; 1 to 32 lamp test, all lit; 33 to 39 end of the test;
// 40 to 130 start-up hold. Starts in the hold, so nothing lights for the
// first 90 ticks after loading.
uint8_t lamp_test_counter = 40;
// 1 = DIM selected: dim legends shown, toggle drawn in DIM.
int32_t annunciator_dim = 0;

// Light states of the warning and caution lights (LightState in
// core/shared_panel_state.h; only DOORWARN is ever DoorLatched). The OIL LO
// PRESS states are the shared oil_light_state_left / right, which the
// throttle quadrant reads for automatic feathering.
LightState fire_light_state_left = LightState::Off;
LightState fire_light_state_right = LightState::Off;
LightState doorwarn_light_state = LightState::Off;
LightState torque_light_state_left = LightState::Off;
LightState torque_light_state_right = LightState::Off;
LightState lp_cock_light_state_left = LightState::Off;
LightState lp_cock_light_state_right = LightState::Off;
LightState fuel_press_light_state_left = LightState::Off;
LightState fuel_press_light_state_right = LightState::Off;
LightState ext_tank_light_state_left = LightState::Off;
LightState ext_tank_light_state_right = LightState::Off;
LightState ign_start_light_state_left = LightState::Off;
LightState ign_start_light_state_right = LightState::Off;
LightState gen_light_state_left = LightState::Off;
LightState gen_light_state_right = LightState::Off;
LightState pitot_light_state = LightState::Off;
LightState batt_light_state = LightState::Off;

// Lights that take no part in master warning or caution: 1 = lit.
uint8_t beta_flag_left = 0;
uint8_t beta_flag_right = 0;
uint8_t inertia_flag_left = 0;
uint8_t inertia_flag_right = 0;

// Counts the first 54 evaluations of FUEL LO PRESS LH, then stays at 54: the
// fuel pressure lights wait for the pumps after the start-up hold.
uint8_t fuel_press_delay = 0;
// Integer result of the slew query of the DOORWARN light.
int32_t slew_active = 0;
// 1 from raising master caution until the all-clear of the caution lights.
int32_t master_caution_latched = 0;

TokenRecord flap_position_var = {.id = tok::flap_position};  // 0 (up) to 16383 (full)
TokenRecord airspeed_var = {.id = tok::airspeed_kt};         // door logic: acts above 100
TokenRecord door_position_var = {.id = tok::door_position};
TokenRecord aileron_trim_var = {.id = tok::aileron_trim_rad};  // stepped down by the flap drive

// The lights of one engine (0 left, 1 right): their states and flags, and
// the shared values other gauges publish for them.
struct AnnunciatorSide {
  LightState& fire_light_state;
  LightState& oil_light_state;
  LightState& torque_light_state;
  LightState& lp_cock_light_state;
  LightState& ext_tank_light_state;
  LightState& ign_start_light_state;
  LightState& gen_light_state;
  uint8_t& beta_flag;
  uint8_t& inertia_flag;
  const int32_t& fire_warning;     // the ITT gauge's
  const int32_t& ext_tank_trans;   // the fuel panel's transfer request
  const int32_t& manual_ignition;  // the starter panel's
  const double& reverse_setting;   // the throttle quadrant's held reverse position
};

const AnnunciatorSide kSides[2] = {
    {fire_light_state_left, oil_light_state_left, torque_light_state_left, lp_cock_light_state_left,
     ext_tank_light_state_left, ign_start_light_state_left, gen_light_state_left, beta_flag_left,
     inertia_flag_left, fire_warning_left, ext_tank_trans_left, manual_ignition_left,
     reverse_setting_left},
    {fire_light_state_right, oil_light_state_right, torque_light_state_right,
     lp_cock_light_state_right, ext_tank_light_state_right, ign_start_light_state_right,
     gen_light_state_right, beta_flag_right, inertia_flag_right, fire_warning_right,
     ext_tank_trans_right, manual_ignition_right, reverse_setting_right},
};

constexpr uint8_t kLampTestFirst = 1;
constexpr uint8_t kLampTestLast = 32;  // last count with all lights lit
constexpr uint8_t kStartupHold = 40;   // first count of the start-up hold
constexpr uint8_t kStartupHoldEnd = 130;
constexpr uint8_t kFuelPressDelay = 54;

constexpr uint32_t kIconMode = 26;

// Element indices by name (core/element_ids.h).
namespace ids = el::annunciator;

// Every lens cover, in the order the lamp test walks them: 27 down to 24,
// then 22 down to 3 (23 is the DIM toggle).
constexpr uint32_t kAllCovers[] = {
    ids::inertia_on_left_cover,
    ids::inertia_on_right_cover,
    ids::doorwarn_cover,
    ids::batt_overtemp_cover,
    ids::beta_left_cover,
    ids::beta_right_cover,
    ids::fire_left_cover,
    ids::fire_right_cover,
    ids::oil_lo_press_left_cover,
    ids::oil_lo_press_right_cover,
    ids::torque_left_cover,
    ids::torque_right_cover,
    ids::lp_cock_left_cover,
    ids::lp_cock_right_cover,
    ids::fuel_lo_press_left_cover,
    ids::fuel_lo_press_right_cover,
    ids::ext_tank_trans_left_cover,
    ids::ext_tank_trans_right_cover,
    ids::ign_start_left_cover,
    ids::ign_start_right_cover,
    ids::pitot_htr_cover,
    ids::batt_cover,
    ids::gen_left_cover,
    ids::gen_right_cover,
};
static_assert(std::size(kAllCovers) == 24, "24 lights");

// The red lights that raise master warning and the yellow ones that raise
// master caution.
LightState* const kWarningStates[] = {
    &fire_light_state_left, &fire_light_state_right, &oil_light_state_left,
    &oil_light_state_right, &doorwarn_light_state,
};
LightState* const kCautionStates[] = {
    &torque_light_state_left,     &torque_light_state_right,
    &lp_cock_light_state_left,    &lp_cock_light_state_right,
    &fuel_press_light_state_left, &fuel_press_light_state_right,
    &ext_tank_light_state_left,   &ext_tank_light_state_right,
    &ign_start_light_state_left,  &ign_start_light_state_right,
    &gen_light_state_left,        &gen_light_state_right,
    &pitot_light_state,           &batt_light_state,
};
static_assert(std::size(kWarningStates) == 5 && std::size(kCautionStates) == 14,
              "19 lights keep a state");

// Covers lit while their light's state is non-zero in normal display. FIRE,
// BETA, INERTIA ON and BATT OVERTEMP follow other rules.
struct StateCover {
  uint32_t cover;
  const LightState* state;
};
constexpr StateCover kStateCovers[] = {
    {ids::doorwarn_cover, &doorwarn_light_state},
    {ids::oil_lo_press_left_cover, &oil_light_state_left},
    {ids::oil_lo_press_right_cover, &oil_light_state_right},
    {ids::torque_left_cover, &torque_light_state_left},
    {ids::torque_right_cover, &torque_light_state_right},
    {ids::lp_cock_left_cover, &lp_cock_light_state_left},
    {ids::lp_cock_right_cover, &lp_cock_light_state_right},
    {ids::fuel_lo_press_left_cover, &fuel_press_light_state_left},
    {ids::fuel_lo_press_right_cover, &fuel_press_light_state_right},
    {ids::ext_tank_trans_left_cover, &ext_tank_light_state_left},
    {ids::ext_tank_trans_right_cover, &ext_tank_light_state_right},
    {ids::ign_start_left_cover, &ign_start_light_state_left},
    {ids::ign_start_right_cover, &ign_start_light_state_right},
    {ids::gen_left_cover, &gen_light_state_left},
    {ids::gen_right_cover, &gen_light_state_right},
    {ids::pitot_htr_cover, &pitot_light_state},
    {ids::batt_cover, &batt_light_state},
};
static_assert(std::size(kStateCovers) == 17, "all but FIRE, BETA, INERTIA ON, BATT OVERTEMP");

constexpr const char* kTestClick = "sound\\QMRT_Click3.wav";
constexpr const char* kDimClick = "Sound\\qmrt_rsw_cl2.wav";
constexpr const char* kSlewQuery = "(A:IS SLEW ACTIVE,bool)";

// Conditions of the lights, on their tokens' own scales.
constexpr double kTorqueLimitLbft = 1246;  // TORQUE: above
constexpr double kLowOilPressure = 6000;   // OIL LO PRESS: below
constexpr double kBetaBladeRad = 0.01745;  // BETA: blade angle below one degree
// The door logic: the latch is sent above this airspeed (knots); the door
// opens while its position is above kDoorOpenAbove, and is closed until it
// reads below kDoorClosedBelow.
constexpr double kDoorLatchAirspeedKt = 100;
constexpr double kDoorOpenAbove = -0.052;
constexpr double kDoorClosedBelow = -0.00175;

// Flap positions (0 to 16383) that choose the flap command.
constexpr double kFlapCommand1Limit = 4700;   // up to this: 1
constexpr double kFlapCommand2Limit = 13000;  // up to this: 2, above: 3
// Where the flap drive stops for each command, in flap position (0 up, 16383
// full): the approach setting is taken as reached within 5 of its 9525, full
// flaps within the last units below 16383, so that a position a step does not
// land on exactly still counts.
constexpr double kFlapsUpPosition = 0;          // command 1: above this, step up
constexpr double kFlapsApproachLowest = 9520;   // command 2: below this or
constexpr double kFlapsApproachHighest = 9530;  //   above this, step to approach
constexpr double kFlapsFullLowest = 16380;      // command 3: below this, step down
// The aileron trim (token 785, radians) the drive steps down to with each
// command: about 1, 2 and 4 degrees.
constexpr double kTrimBelowFlapsUpRad = -0.0175;
constexpr double kTrimBelowFlapsApproachRad = -0.035;
constexpr double kTrimBelowFlapsFullRad = -0.07;

// A light is lit by hiding its cover, so the legend beneath shows through.
void set_lit(Element* background, uint32_t cover, bool lit) {
  show_element_if(background, cover, !lit);
}

// A warning or caution light's evaluation: a light that comes on becomes
// new; an acknowledged light whose condition has gone goes off. A new light
// whose condition has already gone stays new until the service callback
// acknowledges it, and goes off at the evaluation after that.
void evaluate_light(LightState& state, bool condition) {
  if (condition && state == LightState::Off) {
    state = LightState::New;
  } else if (!condition && state == LightState::Acknowledged) {
    state = LightState::Off;
  }
}

double token_of(const Element& element) { return element.source.token.value; }

bool torque_high(const Element& e) { return token_of(e) > kTorqueLimitLbft; }
bool lp_cock_shut(const Element& e) { return token_of(e) < 1.0; }
bool oil_pressure_low(const Element& e) { return token_of(e) < kLowOilPressure; }
bool fuel_pressure_low(const Element& e) { return token_of(e) != 1.0; }
bool reads_zero(const Element& e) { return token_of(e) == 0.0; }  // GEN, PITOT HTR, BATT

// The ignition tokens deliver a 32-bit integer in the value field; a start
// in progress reads 4.
bool ignition_on(const Element& e, int32_t manual_ignition) {
  return token_int32(e.source.token) == 4 || manual_ignition != 0;
}

// Every light callback returns 0.0 (the cover's only image) and leaves its
// light alone while the lamp test or the start-up hold runs.
double update_light(LightState& state, bool condition) {
  if (lamp_test_counter == 0) evaluate_light(state, condition);
  return 0.0;
}

double PANEL_CALL batt_update(Element* element) {
  return update_light(batt_light_state, reads_zero(*element));
}
double PANEL_CALL pitot_update(Element* element) {
  return update_light(pitot_light_state, reads_zero(*element));
}

template <int S>
double PANEL_CALL gen_update(Element* element) {
  return update_light(kSides[S].gen_light_state, reads_zero(*element));
}

template <int S>
double PANEL_CALL ign_start_update(Element* element) {
  const AnnunciatorSide& side = kSides[S];
  return update_light(side.ign_start_light_state, ignition_on(*element, side.manual_ignition));
}

// EXT.TANK TRANS shows the fuel panel's transfer request.
template <int S>
double PANEL_CALL ext_tank_update(Element*) {
  const AnnunciatorSide& side = kSides[S];
  return update_light(side.ext_tank_light_state, side.ext_tank_trans == 1);
}

template <int S>
double PANEL_CALL lp_cock_update(Element* element) {
  return update_light(kSides[S].lp_cock_light_state, lp_cock_shut(*element));
}

template <int S>
double PANEL_CALL torque_update(Element* element) {
  return update_light(kSides[S].torque_light_state, torque_high(*element));
}

template <int S>
double PANEL_CALL oil_update(Element* element) {
  return update_light(kSides[S].oil_light_state, oil_pressure_low(*element));
}

// The FIRE light's state follows the ITT gauge's fire warning.
template <int S>
double PANEL_CALL fire_update(Element*) {
  const AnnunciatorSide& side = kSides[S];
  return update_light(side.fire_light_state, side.fire_warning > 0);
}

double PANEL_CALL fuel_press_left_update(Element* element) {
  if (lamp_test_counter != 0) return 0.0;
  if (fuel_press_delay < kFuelPressDelay) {
    ++fuel_press_delay;
    return 0.0;
  }
  fuel_press_delay = kFuelPressDelay;
  evaluate_light(fuel_press_light_state_left, fuel_pressure_low(*element));
  return 0.0;
}

// Called before the LH light in the chain, so it first evaluates in the same
// tick as the LH light.
double PANEL_CALL fuel_press_right_update(Element* element) {
  if (lamp_test_counter != 0) return 0.0;
  if (fuel_press_delay == kFuelPressDelay) {
    evaluate_light(fuel_press_light_state_right, fuel_pressure_low(*element));
  }
  return 0.0;
}

// BETA lights while the propeller is in the beta range (token below one
// degree, in radians), but not while a reverse lockout holds the lever.
template <int S>
double PANEL_CALL beta_update(Element* element) {
  if (lamp_test_counter != 0) return 0.0;
  const AnnunciatorSide& side = kSides[S];
  side.beta_flag = token_of(*element) < kBetaBladeRad && side.reverse_setting == 0.0 ? 1 : 0;
  return 0.0;
}

template <int S>
double PANEL_CALL inertia_update(Element* element) {
  if (lamp_test_counter != 0) return 0.0;
  kSides[S].inertia_flag = token_of(*element) > 0 ? 1 : 0;
  return 0.0;
}

// The flap command a change of the door token derives from the flap position.
uint8_t flap_command_for(double flap_position) {
  if (flap_position <= kFlapCommand1Limit) return 1;
  if (flap_position <= kFlapCommand2Limit) return 2;
  return 3;
}

// DOORWARN (token 868): lit while the token reads exactly 1.0. While it
// does, the door logic acts on the simulator; every change of the token
// derives the flap command once (never withdrawn).
double PANEL_CALL doorwarn_update(Element* element) {
  if (lamp_test_counter != 0) return 0.0;
  TokenRecord& door = element->source.token;
  LightState& state = doorwarn_light_state;
  if (door.value == 1.0) {
    if (state == LightState::Off) state = LightState::New;
    lookup_var(&airspeed_var);
    execute_calculator_code(kSlewQuery, nullptr, &slew_active, nullptr);
    if (airspeed_var.value > kDoorLatchAirspeedKt && state != LightState::DoorLatched &&
        slew_active == 0) {
      trigger_key_event(key::door_latch, 0);
      state = LightState::DoorLatched;
    }
    lookup_var(&door_position_var);
    if (door_position_var.value > kDoorOpenAbove) trigger_key_event(key::door_open, 0);
  } else if (state == LightState::Acknowledged || state == LightState::DoorLatched) {
    lookup_var(&door_position_var);
    if (door_position_var.value < kDoorClosedBelow) {
      trigger_key_event(key::door_closed, 0);
    } else {
      state = LightState::Off;
    }
  }
  if (door.value != door.previous) {
    lookup_var(&flap_position_var);
    if (flap_position_var.value > 0 && flap_command == 0) {
      flap_command = flap_command_for(flap_position_var.value);
    }
    door.previous = door.value;
  }
  return 0.0;
}

// Normal display: each cover by its own light.
void show_lights(Element* background) {
  for (const StateCover& light : kStateCovers)
    set_lit(background, light.cover, *light.state != LightState::Off);
  set_lit(background, ids::inertia_on_left_cover, inertia_flag_left != 0);
  set_lit(background, ids::inertia_on_right_cover, inertia_flag_right != 0);
  show_element(background, ids::batt_overtemp_cover);  // lit only by the lamp test
  set_lit(background, ids::beta_left_cover, beta_flag_left == 1);
  set_lit(background, ids::beta_right_cover, beta_flag_right == 1);
  // FIRE shows the ITT gauges' fire warnings themselves, not the light state.
  set_lit(background, ids::fire_left_cover, fire_warning_left > 0);
  set_lit(background, ids::fire_right_cover, fire_warning_right > 0);
}

// Raises the master light of a group when one of its lights is new and
// acknowledges those lights; clears it once every light of the group is off.
// While a light stays acknowledged the master light keeps whatever value it
// has, including the one the warning-light gauge gives it.
template <std::size_t N>
void update_master(LightState* const (&states)[N], int32_t& master_on, int32_t& latched) {
  bool any_new = false;
  bool all_off = true;
  for (const LightState* state : states) {
    any_new = any_new || *state == LightState::New;
    all_off = all_off && *state == LightState::Off;
  }
  if (any_new) {
    master_on = 1;
    latched = 1;
    for (LightState* state : states) {
      if (*state == LightState::New) *state = LightState::Acknowledged;
    }
  } else if (all_off && latched == 1) {
    master_on = 0;
    latched = 0;
  }
}

// One step of the flap drive per tick towards the flap command: flap position
// to kFlapsUpPosition, into the approach band or to kFlapsFullLowest and up,
// and token 785 below the command's trim.
void drive_flaps() {
  switch (flap_command) {
    case 1:
      lookup_var(&flap_position_var);
      if (flap_position_var.value > kFlapsUpPosition) trigger_key_event(key::flaps_up, 0);
      lookup_var(&aileron_trim_var);
      if (aileron_trim_var.value > kTrimBelowFlapsUpRad) {
        trigger_key_event(key::aileron_trim_step_down, 0);
      }
      break;
    case 2:
      lookup_var(&flap_position_var);
      if (flap_position_var.value < kFlapsApproachLowest ||
          flap_position_var.value > kFlapsApproachHighest) {
        trigger_key_event(key::flaps_approach, 0);
      }
      lookup_var(&aileron_trim_var);
      if (aileron_trim_var.value > kTrimBelowFlapsApproachRad) {
        trigger_key_event(key::aileron_trim_step_down, 0);
      }
      break;
    case 3:
      lookup_var(&flap_position_var);
      if (flap_position_var.value < kFlapsFullLowest) trigger_key_event(key::flaps_down, 0);
      lookup_var(&aileron_trim_var);
      if (aileron_trim_var.value > kTrimBelowFlapsFullRad) {
        trigger_key_event(key::aileron_trim_step_down, 0);
      }
      break;
    default:
      break;
  }
}

void PANEL_CALL annunciator_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  Element* background = background_of(gauge);

  if (lamp_test_counter >= kStartupHold) {
    lamp_test_counter = lamp_test_counter >= kStartupHoldEnd ? 0 : lamp_test_counter + 1;
  }

  // With DIM the bright legends are hidden, so the dim ones beneath show through.
  show_element_if(background, ids::dim_toggle, annunciator_dim == 1);
  show_element_if(background, ids::legends_bright, annunciator_dim != 1);

  if (lamp_test_counter >= kLampTestFirst && lamp_test_counter <= kLampTestLast) {
    ++lamp_test_counter;
    for (uint32_t cover : kAllCovers) hide_element(background, cover);
  } else if (lamp_test_counter > kLampTestLast && lamp_test_counter < kStartupHold) {
    play_click(kTestClick);
    for (uint32_t cover : kAllCovers) show_element(background, cover);
    lamp_test_active = 0;
    lamp_test_counter = 0;
  } else if (lamp_test_counter == 0) {
    show_lights(background);
  }

  update_master(kWarningStates, master_warning_on, master_warning_latched);
  update_master(kCautionStates, master_caution_on, master_caution_latched);
  drive_flaps();
}

int32_t PANEL_CALL dim_toggle_handler(PointerRecord*, uint32_t) {
  play_click(kDimClick);
  annunciator_dim = annunciator_dim == 0 ? 1 : 0;
  return 0;
}

// Called on the click and again while the button is held, so the test stays
// at its first count (all lit) until the button is released; it clicks once.
int32_t PANEL_CALL test_button_handler(PointerRecord*, uint32_t) {
  if (lamp_test_active == 0) {
    play_click(kTestClick);
    lamp_test_active = 1;
  }
  lamp_test_counter = kLampTestFirst;
  return 1;
}

constexpr FailureEntry kLegendFailure[] = {{20, 3, 0}, {}};

constexpr Element legends(int32_t bitmap, ElementKind kind) {
  return {.kind = kind,
          .resource_id = bitmap,
          .position = {172, 4},
          .failure = kLegendFailure,
          .draw_flags = kDrawBrightImage,
          .icon_mode = kind == ElementKind::Icon ? kIconMode : 0};
}

constexpr Element icon(int32_t bitmap, PixelPoint position, uint32_t draw_flags, uint32_t token,
                       UpdateCallback update) {
  return {.kind = ElementKind::Icon,
          .resource_id = bitmap,
          .position = position,
          .draw_flags = draw_flags,
          .source = {.token = {.id = token}, .update = update},
          .icon_mode = kIconMode};
}

// Lens covers: 1024 on the upper row (y 3), 1018 on the lower row (y 32);
// the BETA column has its own, 1036 upper and 1030 lower.
constexpr Element upper(int32_t x, uint32_t token, UpdateCallback update) {
  return icon(1024, {x, 3}, kDrawErase, token, update);
}
constexpr Element lower(int32_t x, uint32_t token, UpdateCallback update) {
  return icon(1018, {x, 32}, kDrawErase, token, update);
}
constexpr Element beta(int32_t bitmap, int32_t y, uint32_t token, UpdateCallback update) {
  return icon(bitmap, {170, y}, kDrawErase, token, update);
}

// clang-format off
constinit ElementChain annunciator_chain{&annunciator_gauge, {
    // 0: panel with the BRT toggle, the TEST button and the lenses
    {ids::panel_face, static_image(1000, kDrawErase)},
    {ids::legends_dim, legends(1012, ElementKind::Static)},  // 1: legends, dimmed
    {ids::legends_bright, legends(1006, ElementKind::Icon)},  // 2: legends, full brightness
    {ids::gen_right_cover, lower(811, tok::generator_right, gen_update<1>)},  // 3: GEN RH
    {ids::gen_left_cover, upper(811, tok::generator_left, gen_update<0>)},  // 4: GEN LH
    {ids::batt_cover, lower(882, tok::battery, batt_update)},  // 5: BATT
    {ids::pitot_htr_cover, upper(882, tok::pitot_heat, pitot_update)},  // 6: PITOT HTR 1
    {ids::ign_start_right_cover, lower(740, tok::ignition_right, ign_start_update<1>)},  // 7: IGN START RH
    {ids::ign_start_left_cover, upper(740, tok::ignition_left, ign_start_update<0>)},  // 8: IGN START LH
    {ids::ext_tank_trans_right_cover, lower(669, 0, ext_tank_update<1>)},  // 9: EXT.TANK TRANS RH
    {ids::ext_tank_trans_left_cover, upper(669, 0, ext_tank_update<0>)},  // 10: EXT.TANK TRANS LH
    {ids::fuel_lo_press_right_cover, lower(598, tok::fuel_pressure_right, fuel_press_right_update)},  // 11: FUEL LO PRESS RH
    {ids::fuel_lo_press_left_cover, upper(598, tok::fuel_pressure_left, fuel_press_left_update)},  // 12: FUEL LO PRESS LH
    {ids::lp_cock_right_cover, lower(527, tok::lp_cock_right, lp_cock_update<1>)},  // 13: LP COCK RH
    {ids::lp_cock_left_cover, upper(527, tok::lp_cock_left, lp_cock_update<0>)},  // 14: LP COCK LH
    {ids::torque_right_cover, lower(456, tok::torque_right_lbft, torque_update<1>)},  // 15: TORQUE RH
    {ids::torque_left_cover, upper(456, tok::torque_left_lbft, torque_update<0>)},  // 16: TORQUE LH
    {ids::oil_lo_press_right_cover, lower(314, tok::oil_pressure_right, oil_update<1>)},  // 17: OIL LO PRESS RH
    {ids::oil_lo_press_left_cover, upper(314, tok::oil_pressure_left, oil_update<0>)},  // 18: OIL LO PRESS LH
    {ids::fire_right_cover, lower(243, 0, fire_update<1>)},  // 19: FIRE RH
    {ids::fire_left_cover, upper(243, 0, fire_update<0>)},  // 20: FIRE LH
    {ids::beta_right_cover, beta(1030, 32, tok::prop_blade_right_rad, beta_update<1>)},  // 21: BETA RH
    {ids::beta_left_cover, beta(1036, 3, tok::prop_blade_left_rad, beta_update<0>)},  // 22: BETA LH
    {ids::dim_toggle, icon(1042, {14, 3}, kDrawImage | kDrawHidden, 0, nullptr)},  // 23: DIM toggle (hidden)
    {ids::batt_overtemp_cover, lower(385, 0, nullptr)},  // 24: BATT OVERTEMP
    {ids::doorwarn_cover, upper(385, tok::door_warning, doorwarn_update)},  // 25: DOORWARN
    {ids::inertia_on_right_cover, lower(953, tok::inertia_separator_right, inertia_update<1>)},  // 26: INERTIA ON RH
    {ids::inertia_on_left_cover, upper(953, tok::inertia_separator_left, inertia_update<0>)},  // 27: INERTIA ON LH
}};
// clang-format on
static_assert(std::size(annunciator_chain.elements) == ids::kCount);

constexpr MouseRect kAnnunciatorMouse[] = {
    mouse_parent({0, 0, 0, 0}, 0xab0c),                                                    // gauge
    mouse_child({0, 0, 44, 61}, kCursorHand, kMouseLeftSingle, dim_toggle_handler),        // toggle
    mouse_parent({55, 0, 45, 61}, 0xa1e3),                                                 // TEST
    mouse_child({10, 17, 26, 26}, kCursorHand, kMouseLeftRepeating, test_button_handler),  // button
    mouse_end_parent(),
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader annunciator_gauge = gauge_record("Vintra annunciator", annunciator_chain.list,
                                                       514, kAnnunciatorMouse, annunciator_service);

}  // namespace vintra
