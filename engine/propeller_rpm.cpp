// Propeller RPM indicators "Vintra L-RPM" and "Vintra R-RPM": a needle and a
// four-digit readout of the propeller speed, and a tooltip with the reading.
// Reads tokens 700 / 708 (propeller RPM), the shared engine-running records
// 131 / 166 and the creep tokens 401 / 440. From 400 RPM up the readout is
// the simulator's value; below that it winds towards it at limited rates, so
// it runs up and down through a start and a shutdown instead of jumping.
#include <algorithm>
#include <cstdint>
#include <cstring>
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
namespace ids = el::rpm;

// RPM shown by needle, readout and tooltip; written only by the needle.
uint16_t prop_rpm_readout_left = 0;
uint16_t prop_rpm_readout_right = 0;

// Tested while the engine is not running: above zero lets the readout creep up.
TokenRecord rpm_creep_left_var = {.id = tok::rpm_creep_left};
TokenRecord rpm_creep_right_var = {.id = tok::rpm_creep_right};

struct RpmSide {
  uint16_t& readout;
  TokenRecord& engine_running;
  TokenRecord& creep;
};

const RpmSide kSides[2] = {
    {prop_rpm_readout_left, engine_running_left_var, rpm_creep_left_var},
    {prop_rpm_readout_right, engine_running_right_var, rpm_creep_right_var},
};

constexpr NonlinearityEntry kRpmTable[] = {
    {{33, 195}, 0, 0},    {{32, 106}, 400, 0},  {{89, 39}, 800, 0},    {{108, 29}, 900, 0},
    {{129, 24}, 1000, 0}, {{214, 39}, 1400, 0}, {{275, 128}, 1900, 0}, {{269, 195}, 2200, 0},
};

constexpr FailureEntry kStringFailure[] = {{20, 3, 0}, {2, 3, 0}, {}};

constexpr StringParams kReadoutString = {
    .box_width = 150,
    .box_height = 50,
    .foreground = 0x00C8FBFB,
    .background = 0x00000000,
    .highlight = 0x0000FBFB,
    .font = "Quartz",
    .weight = 500,
    .charset = 1,
    .placement = 0x25,
    .characters = 4,
};

// The readout is kept in 16 bits. The winding steps below never take it past
// either end: a step down from under 50 or a negative target stops at 0
// instead of wrapping round to 65000-odd, and a value beyond 65535 holds there.
uint16_t to_readout(double rpm) { return saturating_truncate<uint16_t>(rpm); }

uint16_t next_readout(const RpmSide& side, double v) {
  const uint16_t r = side.readout;
  if (v >= 400) return to_readout(v);
  if (v <= 0) return r > v + 50 ? to_readout(r - 50.0) : to_readout(v);
  lookup_var(&side.engine_running);
  if (side.engine_running.value != 0) return r < v - 50 ? to_readout(r + 50.0) : to_readout(v);
  lookup_var(&side.creep);
  if (side.creep.value > 0) return r < v - 5 ? to_readout(r + 5.0) : to_readout(v);
  return r > v + 10 ? to_readout(r - 10.0) : to_readout(v);
}

template <int S>
double PANEL_CALL needle_update(Element* element) {
  kSides[S].readout = next_readout(kSides[S], element->source.token.value);
  return kSides[S].readout;
}

// The readout has always printed with "%0004d": repeated zero flags, which
// mean the same as one, so at least four digits with leading zeros. A reading
// of 0 to 65535 has no sign and at most five digits, so its digits are made
// here, exactly as printf makes them, without its cost; a buffer of
// `capacity` bytes (at least 1) cuts the text short as snprintf cuts it.
// Returns the characters written before the terminator.
uint32_t print_readout(char* text, uint32_t capacity, uint16_t readout) {
  char reversed[8];
  uint32_t count = 0;
  for (uint32_t rest = readout; count < 4 || rest != 0; rest /= 10) {
    reversed[count++] = static_cast<char>('0' + rest % 10);
  }
  const uint32_t kept = std::min(count, capacity - 1);
  for (uint32_t i = 0; i < kept; ++i) text[i] = reversed[count - 1 - i];
  text[kept] = '\0';
  return kept;
}

// What a readout's text buffer was last printed with, and the text it was
// left holding. The RPM holds still for long stretches, so the text is
// printed again only when the reading or the buffer's size changed, or when
// the buffer no longer holds that text (a new buffer, or the host wrote it).
struct PrintedReadout {
  int value = -1;         // none printed yet
  uint32_t capacity = 0;  // bytes
  uint32_t length = 0;    // characters before the terminator, at most five
  char text[8] = {};

  bool holds(const Element& element, int now) const {
    return now == value && element.text_capacity == capacity &&
           std::memcmp(element.text, text, length + 1) == 0;
  }
};
PrintedReadout readout_printed[2] = {};

template <int S>
double PANEL_CALL string_update(Element* element) {
  const uint16_t readout = kSides[S].readout;
  if (element->text != nullptr && element->text_capacity > 0 &&
      !readout_printed[S].holds(*element, readout)) {
    PrintedReadout& printed = readout_printed[S];
    printed.length = print_readout(element->text, element->text_capacity, readout);
    printed.capacity = element->text_capacity;
    printed.value = readout;
    std::memcpy(printed.text, element->text, printed.length + 1);
  }
  return readout;
}

template <int S>
double PANEL_CALL tooltip_readout(double, const void*) {
  return kSides[S].readout;
}

constexpr MouseArgument kLeftArgs[] = {{.token = 0, .callback = tooltip_readout<0>}, {}};
constexpr MouseArgument kRightArgs[] = {{.token = 0, .callback = tooltip_readout<1>}, {}};

constexpr DialMouse kLeftMouse = dial_tooltip("Left Prop RPM Indicator (%1!d! RPM)", kLeftArgs);
constexpr DialMouse kRightMouse = dial_tooltip("Right Prop RPM Indicator (%1!d! RPM)", kRightArgs);

constexpr Element rpm_background() { return static_image(1072, kDrawLitImage); }

template <int S>
constexpr Element rpm_readout(uint32_t token) {
  return {.kind = ElementKind::String,
          .resource_id = -1,
          .position = {80, 195},
          .failure = kStringFailure,
          .draw_flags = kDrawBrightImage,
          .source = {.token = {.id = token}, .update = string_update<S>},
          .string = kReadoutString};
}

template <int S>
constexpr Element rpm_needle(uint32_t token) {
  return dial_needle({152, 151}, token, needle_update<S>, kRpmTable, kDialNeedleFailure);
}

// clang-format off
constinit ElementChain left_chain{&left_rpm_gauge, {
    {ids::dial_face, rpm_background()},  // 0: dial face
    {ids::readout, rpm_readout<0>(tok::prop_speed_left_rpm)},  // 1: digital readout
    {ids::needle, rpm_needle<0>(tok::prop_speed_left_rpm)},  // 2: needle
}};
static_assert(std::size(left_chain.elements) == ids::kCount);
constinit ElementChain right_chain{&right_rpm_gauge, {
    {ids::dial_face, rpm_background()},
    {ids::readout, rpm_readout<1>(tok::prop_speed_right_rpm)},
    {ids::needle, rpm_needle<1>(tok::prop_speed_right_rpm)},
}};
// clang-format on
static_assert(std::size(right_chain.elements) == ids::kCount);

}  // namespace

constinit panel::GaugeHeader left_rpm_gauge =
    panel::gauge_record("Vintra L-RPM", left_chain.list, 57, kLeftMouse.rects, panel::no_service);
constinit panel::GaugeHeader right_rpm_gauge =
    panel::gauge_record("Vintra R-RPM", right_chain.list, 57, kRightMouse.rects, panel::no_service);

}  // namespace vintra
