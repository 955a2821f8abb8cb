// Gas generator speed indicators "Vintra L-NG" and "Vintra R-NG": Ng in
// percent on a needle dial, with a tooltip giving the reading.
//
// The needle reads tokens 624 / 643 (gas generator speed, percent) and panel
// power (token 769, powered only at exactly 1.0). Without power it sinks by 5
// a tick to its lower stop at -2, below the dial's zero; when power returns
// it climbs back by 5 a tick and then follows the simulator again.
//
// The service callback completes the condition lever's run detent: whenever
// the shared condition-lever record (130 / 165) reads above 164 it posts
// 65919 / 65920 with 164. It reads the record as the throttle quadrant or the
// ITT needle last fetched it and never refreshes it itself.
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/numeric.h"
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

// Displayed Ng in percent; also the tooltip's reading.
double ng_display_left = 0;
double ng_display_right = 0;
// -1 from a power loss until the needle has climbed back, 0 otherwise.
int16_t ng_power_state_left = 0;
int16_t ng_power_state_right = 0;

constexpr double kLowerStop = -2;   // percent
constexpr double kStep = 5;         // percent a tick, sinking and climbing
constexpr double kRunDetent = 164;  // condition lever, 0 to 16384 scale
constexpr int16_t kUnpowered = -1;

struct NgSide {
  double& display;
  int16_t& power_state;
  TokenRecord& condition_lever;
  KeyEventId condition_lever_event;
};

const NgSide kSides[2] = {
    {ng_display_left, ng_power_state_left, condition_lever_left_var, key::condition_lever_left_set},
    {ng_display_right, ng_power_state_right, condition_lever_right_var,
     key::condition_lever_right_set},
};

constexpr NonlinearityEntry kNgTable[] = {
    {{31, 207}, -2, 0}, {{28, 195}, 0, 0},  {{7, 149}, 10, 0},   {{50, 65}, 30, 0},
    {{128, 20}, 50, 0}, {{216, 35}, 70, 0}, {{275, 105}, 90, 0}, {{277, 196}, 110, 0},
};
static_assert(kNgTable[0].value == kLowerStop, "the table starts at the needle's lower stop");

template <int S>
double PANEL_CALL needle_update(Element* element) {
  const NgSide& s = kSides[S];
  lookup_var(&panel_power_var);
  return powered_needle(s.display, s.power_state, kUnpowered, panel_power_var.value == 1.0,
                        element->source.token.value, kStep, kLowerStop);
}

template <int S>
void PANEL_CALL service(GaugeHeader*, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  const NgSide& s = kSides[S];
  if (s.condition_lever.value > kRunDetent)
    post_key_event(s.condition_lever_event, key_value(kRunDetent));
}

template <int S>
double PANEL_CALL tooltip_reading(double, const void*) {
  return kSides[S].display;
}

constexpr MouseArgument kLeftArgs[] = {{.token = 0, .callback = tooltip_reading<0>}, {}};
constexpr MouseArgument kRightArgs[] = {{.token = 0, .callback = tooltip_reading<1>}, {}};

constexpr DialMouse kLeftMouse = dial_tooltip("Left Ng Indicator (%1!d! percent RPM)", kLeftArgs);
constexpr DialMouse kRightMouse =
    dial_tooltip("Right Ng Indicator (%1!d! percent RPM)", kRightArgs);

template <int S>
constexpr Element ng_needle(uint32_t token) {
  return dial_needle({150, 150}, token, needle_update<S>, kNgTable, kDialNeedleFailure);
}

// clang-format off
constinit ElementChain left_chain{&left_ng_gauge, {
    {ids::dial_face, static_image(1084, kDrawLitImage)},  // 0: dial face
    {ids::needle, ng_needle<0>(tok::gas_generator_left_pct)},  // 1: needle
}};
static_assert(std::size(left_chain.elements) == ids::kCount);
constinit ElementChain right_chain{&right_ng_gauge, {
    {ids::dial_face, static_image(1084, kDrawLitImage)},
    {ids::needle, ng_needle<1>(tok::gas_generator_right_pct)},
}};
// clang-format on
static_assert(std::size(right_chain.elements) == ids::kCount);

}  // namespace

constinit GaugeHeader left_ng_gauge =
    gauge_record("Vintra L-NG", left_chain.list, 57, kLeftMouse.rects, service<0>);
constinit GaugeHeader right_ng_gauge =
    gauge_record("Vintra R-NG", right_chain.list, 57, kRightMouse.rects, service<1>);

}  // namespace vintra
