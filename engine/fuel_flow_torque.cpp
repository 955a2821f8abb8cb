// Fuel flow indicators "Vintra L-FF" / "Vintra R-FF" and torque indicators
// "Vintra L-Torque" / "Vintra R-Torque", each a needle dial with a tooltip
// giving the reading.
//
// Fuel flow (tokens 421 / 460, pounds per hour): the needle glides towards
// the simulator's value by one eleventh of the gap a tick, snaps to it once
// within 3, and stays on the dial's 0 to 500.
//
// Torque (tokens 140 / 175, lb ft): follows the simulator while panel power
// (token 769) reads exactly 1.0; without power it sinks by 35 a tick to its
// lower stop at -100 and climbs back by 35 when power returns. Above 1400 the
// needle counts ticks against a limit that shrinks with the excess (54000 /
// 48600 divided by the excess); on reaching it "Sound\smblylnd.wav" plays once
// and the count latches, after which the service callback sends the engine
// event 66313 / 66314 on every tick while the engine event guard (564 / 574)
// reads 0. An excursion that ends at or below 1400 before the limit clears the
// count; a latched one stays until the module is reloaded.
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"
#include "engine/engine_dial.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::dial;

// Displayed fuel flow in pounds per hour; also the tooltip's reading.
double fuel_flow_display_left = 0;
double fuel_flow_display_right = 0;
// Displayed torque in lb ft; also the tooltip's reading.
double torque_display_left = 0;
double torque_display_right = 0;
// 1 from a power loss until the needle has climbed back, 0 otherwise.
int32_t torque_power_state_left = 0;
int32_t torque_power_state_right = 0;
// Ticks spent above 1400 in the current over-torque, or the latch value once
// the limit was reached.
double overtorque_count_left = 0;
double overtorque_count_right = 0;

constexpr double kFuelFlowSnap = 3;       // pounds per hour
constexpr double kFuelFlowGlide = 11;     // the gap closes by 1/11 a tick
constexpr double kFuelFlowDialTop = 500;  // pounds per hour
constexpr double kTorqueStep = 35;        // lb ft a tick, sinking and climbing
constexpr double kTorqueLowerStop = -100;
constexpr int32_t kTorqueUnpowered = 1;
constexpr double kOverTorque = 1400;
constexpr const char* kOverTorqueSound = "Sound\\smblylnd.wav";

struct TorqueSide {
  double& display;
  int32_t& power_state;
  double& overtorque_count;
  double limit_constant;  // ticks allowed are this over the excess above 1400
  double latch;           // above the limit constant: the reset never clears it
  TokenRecord& event_guard;
  KeyEventId engine_event;
};

const TorqueSide kTorqueSides[2] = {
    {torque_display_left, torque_power_state_left, overtorque_count_left, 54000, 55000,
     engine_event_guard_left_var, key::engine_fire_left},
    {torque_display_right, torque_power_state_right, overtorque_count_right, 48600, 49000,
     engine_event_guard_right_var, key::engine_fire_right},
};

double* const kFuelFlowDisplays[2] = {&fuel_flow_display_left, &fuel_flow_display_right};

constexpr NonlinearityEntry kFuelFlowTable[] = {
    {{88, 263}, 0, 0},   {{22, 150}, 100, 0},  {{88, 38}, 200, 0},
    {{216, 37}, 300, 0}, {{281, 150}, 400, 0}, {{215, 263}, 500, 0},
};
static_assert(std::end(kFuelFlowTable)[-1].value == kFuelFlowDialTop);

constexpr NonlinearityEntry kTorqueTable[] = {
    {{33, 200}, -100, 0}, {{28, 182}, 0, 0},     {{23, 157}, 100, 0}, {{32, 105}, 300, 0},
    {{61, 61}, 500, 0},   {{105, 32}, 700, 0},   {{158, 24}, 900, 0}, {{210, 38}, 1100, 0},
    {{251, 70}, 1300, 0}, {{270, 195}, 1800, 0},
};
static_assert(kTorqueTable[0].value == kTorqueLowerStop);

constexpr FailureEntry kRightTorqueFailure[] = {{2, 2, 0}, {}};

template <int S>
double PANEL_CALL fuel_flow_update(Element* element) {
  double& d = *kFuelFlowDisplays[S];
  const double v = element->source.token.value;
  if (v > d - kFuelFlowSnap && v < d + kFuelFlowSnap) {
    d = v;
  } else {
    d = d + (v - d) / kFuelFlowGlide;
  }
  if (d > kFuelFlowDialTop) d = kFuelFlowDialTop;
  if (d < 0) d = 0;
  return d;
}

// Counts a tick above 1400 against the limit (limit constant / excess); on
// reaching it plays the warning sound (not again while the count stays
// latched) and latches. At or below 1400 an unfinished count is cleared.
void watch_overtorque(const TorqueSide& s, double v) {
  double& a = s.overtorque_count;
  if (v > kOverTorque) {
    if (s.limit_constant / (v - kOverTorque) > a) {
      a += 1;
    } else {
      if (a != s.latch) play_click(kOverTorqueSound);
      a = s.latch;
    }
  } else if (a > 0 && a < s.limit_constant) {
    a = 0;
  }
}

template <int S>
double PANEL_CALL torque_update(Element* element) {
  const TorqueSide& s = kTorqueSides[S];
  const double v = element->source.token.value;
  lookup_var(&panel_power_var);
  powered_needle(s.display, s.power_state, kTorqueUnpowered, panel_power_var.value == 1.0, v,
                 kTorqueStep, kTorqueLowerStop);
  watch_overtorque(s, v);
  return s.display;
}

template <int S>
void PANEL_CALL torque_service(GaugeHeader*, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  const TorqueSide& s = kTorqueSides[S];
  if (s.overtorque_count > s.limit_constant) {
    lookup_var(&s.event_guard);
    if (s.event_guard.value == 0) trigger_key_event(s.engine_event, 0);
  }
}

template <int S>
double PANEL_CALL fuel_flow_reading(double, const void*) {
  return *kFuelFlowDisplays[S];
}

template <int S>
double PANEL_CALL torque_reading(double, const void*) {
  return kTorqueSides[S].display;
}

constexpr MouseArgument kLeftFuelFlowArgs[] = {{.token = 0, .callback = fuel_flow_reading<0>}, {}};
constexpr MouseArgument kRightFuelFlowArgs[] = {{.token = 0, .callback = fuel_flow_reading<1>}, {}};
constexpr MouseArgument kLeftTorqueArgs[] = {{.token = 0, .callback = torque_reading<0>}, {}};
constexpr MouseArgument kRightTorqueArgs[] = {{.token = 0, .callback = torque_reading<1>}, {}};

constexpr DialMouse kLeftFuelFlowMouse =
    dial_tooltip("Left Fuel Flow Indicator (%1!d! LBS/h)", kLeftFuelFlowArgs);
constexpr DialMouse kRightFuelFlowMouse =
    dial_tooltip("Right Fuel Flow Indicator (%1!d! LBS/h)", kRightFuelFlowArgs);
constexpr DialMouse kLeftTorqueMouse =
    dial_tooltip("Left Torque Indicator (%1!d! LB FT)", kLeftTorqueArgs);
constexpr DialMouse kRightTorqueMouse =
    dial_tooltip("Right Torque Indicator (%1!d! LB FT)", kRightTorqueArgs);

template <int S>
constexpr Element fuel_flow_needle(uint32_t token) {
  return dial_needle({151, 150}, token, fuel_flow_update<S>, kFuelFlowTable, kFuelFailure);
}

template <int S>
constexpr Element torque_needle(uint32_t token, const FailureEntry* failure) {
  return dial_needle({150, 150}, token, torque_update<S>, kTorqueTable, failure);
}

// clang-format off
constinit ElementChain left_ff_chain{&left_ff_gauge, {
    {ids::dial_face, static_image(2098, kDrawLitImage)},  // 0: dial face
    {ids::needle, fuel_flow_needle<0>(tok::fuel_flow_left_pph)},  // 1: needle
}};
static_assert(std::size(left_ff_chain.elements) == ids::kCount);
constinit ElementChain right_ff_chain{&right_ff_gauge, {
    {ids::dial_face, static_image(2098, kDrawLitImage)},
    {ids::needle, fuel_flow_needle<1>(tok::fuel_flow_right_pph)},
}};
static_assert(std::size(right_ff_chain.elements) == ids::kCount);
constinit ElementChain left_torque_chain{&left_torque_gauge, {
    {ids::dial_face, static_image(3004, kDrawLitImage)},  // 0: dial face
    {ids::needle, torque_needle<0>(tok::torque_left_lbft, kDialNeedleFailure)},  // 1: needle
}};
static_assert(std::size(left_torque_chain.elements) == ids::kCount);
constinit ElementChain right_torque_chain{&right_torque_gauge, {
    {ids::dial_face, static_image(3004, kDrawLitImage)},
    {ids::needle, torque_needle<1>(tok::torque_right_lbft, kRightTorqueFailure)},
}};
// clang-format on
static_assert(std::size(right_torque_chain.elements) == ids::kCount);

}  // namespace

constinit GaugeHeader left_ff_gauge =
    gauge_record("Vintra L-FF", left_ff_chain.list, 57, kLeftFuelFlowMouse.rects, no_service);
constinit GaugeHeader right_ff_gauge =
    gauge_record("Vintra R-FF", right_ff_chain.list, 57, kRightFuelFlowMouse.rects, no_service);
constinit GaugeHeader left_torque_gauge = gauge_record(
    "Vintra L-Torque", left_torque_chain.list, 57, kLeftTorqueMouse.rects, torque_service<0>);
constinit GaugeHeader right_torque_gauge = gauge_record(
    "Vintra R-Torque", right_torque_chain.list, 57, kRightTorqueMouse.rects, torque_service<1>);

}  // namespace vintra
