// Speed card "Speed Card": a reference card of indicated airspeeds, knots,
// computed from the aircraft's total weight W, kilograms.
//
// Three stall speeds (flaps up, 1 and 2) are linear in W; from them and from
// W come the takeoff rotation and safety speeds for flaps up and flaps 1,
// the best rate-of-climb speed (its formula changes unless both engines run:
// tokens 131 and 166 exactly 1.0) and the landing speeds at 1.3 times the
// stall speeds, most of them with a floor of 69.3. W is read from
// "(A:Total Weight,kg)" at the pre-initialize and on every tick in which
// token 5 reads exactly 59. The numbers are printed with "%2.1f"; the tooltip
// shows W; the close box sends event 66506 for panel window 10003.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::speed_card;

constexpr int kLines = 11;

// Total weight, kilograms.
double card_weight = 4350.0;
// The value each line (1 to 11, index 0 to 10) last computed and showed.
std::array<double, kLines> card_speed = {};

// Engine-2 running flag; engine 1's (token 131) is line 8's element token.
TokenRecord card_engine_2_var = {.id = tok::engine_running_right};

constexpr const char* kTotalWeight = "(A:Total Weight,kg)";
// Token 5 at this value makes line 1 read the weight again.
constexpr double kWeightRefresh = 59.0;

constexpr int32_t kCardWindow = 10003;

// Floor of the derived speeds, knots.
constexpr double kFloor = 69.3;

double stored(int line) { return card_speed[line - 1]; }

// What each line's text buffer was last printed with. The weight rarely
// changes, so a line is printed again only when its value or its buffer
// changed. Values are compared bit for bit: 0 and -0 print differently, and a
// NaN that stays NaN prints the same. "%2.1f" never prints an empty text, so
// a buffer the host emptied is printed again.
struct PrintedLine {
  const char* text = nullptr;
  uint32_t capacity = 0;  // bytes
  double value = 0;

  bool holds(const Element& element, double now) const {
    return element.text == text && element.text_capacity == capacity && text[0] != '\0' &&
           std::memcmp(&now, &value, sizeof now) == 0;
  }
};
std::array<PrintedLine, kLines> card_printed = {};

// Prints `value` as "%2.1f" would into a buffer of `capacity` bytes (at
// least 1), cut short as snprintf cuts it. The digits come from to_chars, which
// with a precision prints exactly as printf does, without its cost. The
// shortest text is three characters ("0.0", "nan"), so the width of 2 never
// pads. NaN and the infinities go through snprintf itself: C runtimes differ
// in how they spell them (the sign of a NaN, for one), and the card shows
// what its own runtime prints.
void print_speed(char* text, uint32_t capacity, double value) {
  if (!std::isfinite(value)) {
    std::snprintf(text, capacity, "%2.1f", value);
    return;
  }
  char digits[320];  // the largest double has 309 digits before the point
  const auto [end, status] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
  const std::size_t length = status == std::errc() ? static_cast<std::size_t>(end - digits) : 0;
  const std::size_t kept = std::min<std::size_t>(length, capacity - 1);
  std::memcpy(text, digits, kept);
  text[kept] = '\0';
}

// Value of line L (1 to 11) at weight w, from the lines as they last stood.
template <int L>
double line_value(double w) {
  if constexpr (L == 1) {
    return w > 3700 ? 0.00876923076923077 * w + 34.5538461538461 : 0.01 * w + 30;
  } else if constexpr (L == 2) {
    return 0.0092258064516129 * w + 27.1677419354839;
  } else if constexpr (L == 3) {
    return 0.00845161290322581 * w + 26.3354838709677;
  } else if constexpr (L == 4) {
    return w > 3200 ? stored(5) - 5 : kFloor;
  } else if constexpr (L == 5) {
    return 1.2 * stored(1);
  } else if constexpr (L == 6) {
    return w > 3775 ? 1.2 * stored(2) - 5 : kFloor;
  } else if constexpr (L == 7) {
    return w > 3275 ? 0.00995348837209303 * w + 36.7023255813953 : kFloor;
  } else if constexpr (L >= 9) {
    const double landing = 1.3 * stored(L - 8);
    return landing >= kFloor ? landing : kFloor;
  }
}

// Best rate of climb; `both_running` while tokens 131 and 166 are both 1.0.
double climb_value(double w, bool both_running) {
  return both_running ? 0.00422222222222221 * w + 73.7333333333334
                      : 0.0102962962962963 * w + 46.3111111111111;
}

void read_weight() { execute_calculator_code(kTotalWeight, &card_weight, nullptr, nullptr); }

// Update callback of line L's string: computes, prints and returns the line.
template <int L>
double PANEL_CALL line_update(Element* element) {
  double value;
  if constexpr (L == 8) {
    lookup_var(&card_engine_2_var);
    value = climb_value(card_weight,
                        element->source.token.value == 1.0 && card_engine_2_var.value == 1.0);
  } else {
    if constexpr (L == 1) {
      if (element->source.token.value == kWeightRefresh) read_weight();
    }
    value = line_value<L>(card_weight);
  }
  card_speed[L - 1] = value;
  if (element->text != nullptr && element->text_capacity > 0 &&
      !card_printed[L - 1].holds(*element, value)) {
    print_speed(element->text, element->text_capacity, value);
    card_printed[L - 1] = {
        .text = element->text, .capacity = element->text_capacity, .value = value};
  }
  return value;
}

void PANEL_CALL speed_card_service(GaugeHeader*, uint32_t phase, uint32_t) {
  if (phase == kPhasePreInitialize) read_weight();
}

int32_t PANEL_CALL close_card(PointerRecord*, uint32_t) {
  trigger_key_event(key::panel_window_toggle, kCardWindow);
  return 0;
}

double PANEL_CALL tooltip_weight(double, const void*) { return card_weight; }

constexpr StringParams kSpeedString = {
    .box_width = 47,
    .box_height = 19,
    .foreground = 0x000000,
    .background = 0xFAFAFA,
    .highlight = 0x000000,
    .font = "Glass Gauge",
    .weight = 700,
    .charset = 1,
    .placement = 0x25,
    .characters = 4,
};

template <int L>
constexpr Element speed_line(int32_t y, uint32_t token = 0) {
  return {.kind = ElementKind::String,
          .resource_id = -1,
          .position = {146, y},
          .draw_flags = kDrawBrightImage,
          .source = {.token = {.id = token}, .update = line_update<L>},
          .string = kSpeedString};
}

// clang-format off
constinit ElementChain speed_card_chain{&speed_card_gauge, {
    {ids::card, static_image(6000, kDrawLitImage)},  // 0: card with its labels
    {ids::landing_flaps_2, speed_line<11>(606)},  // 1: landing, flaps 2
    {ids::landing_flaps_1, speed_line<10>(576)},  // 2: landing, flaps 1
    {ids::landing_flaps_up, speed_line<9>(546)},  // 3: landing, flaps up
    {ids::best_rate_of_climb, speed_line<8>(466, tok::engine_running_left)},  // 4: best rate of climb
    {ids::takeoff_flaps_1_safety, speed_line<7>(386)},  // 5: takeoff flaps 1, safety
    {ids::takeoff_flaps_1_rotation, speed_line<6>(356)},  // 6: takeoff flaps 1, rotation
    {ids::takeoff_flaps_up_safety, speed_line<5>(276)},  // 7: takeoff flaps up, safety
    {ids::takeoff_flaps_up_rotation, speed_line<4>(246)},  // 8: takeoff flaps up, rotation
    {ids::stall_flaps_2, speed_line<3>(166)},  // 9: stall, flaps 2
    {ids::stall_flaps_1, speed_line<2>(136)},  // 10: stall, flaps 1
    {ids::stall_flaps_up, speed_line<1>(106, tok::clock_seconds)},  // 11: stall, flaps up
}};
// clang-format on
static_assert(std::size(speed_card_chain.elements) == ids::kCount);

constexpr MouseArgument kWeightArgs[] = {{.token = 0, .callback = tooltip_weight}, {}};

constexpr MouseRect kSpeedCardMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_formatted_tooltip("Total Weight: %1!d! kg", kWeightArgs),
    mouse_child({215, 0, 26, 26}, kCursorDownArrow, kMouseLeftSingle, close_card),  // close box
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader speed_card_gauge =
    gauge_record("Speed Card", speed_card_chain.list, 242, kSpeedCardMouse, speed_card_service);

}  // namespace vintra
