// Aileron trim "Aileron Trim": a small panel with a horizontal scale and a
// triangular pointer below it that follows the simulator's token 785.
//
// The panel's areas set the gauge's own trim angle, in radians from
// −0.174533 to +0.174533: dragging along the lower strip sets it from the
// pointer position, the mouse wheel over the left or right half steps it by
// 0.00174533, and the small centre area resets it to 0. All of them act only
// while token 60 is above 0. The angle is not sent to the simulator; the
// tooltip shows it times 1000.
#include <cstdint>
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
namespace ids = el::aileron_trim;

// The gauge's trim angle, radians.
double aileron_trim_angle = 0.0;

TokenRecord controls_active_var = {.id = tok::controls_active};  // trim acts only above 0

constexpr double kTrimLimit = 0.174533;   // 10 degrees
constexpr double kTrimStep = 0.00174533;  // a tenth of a degree per wheel step
// Across the strip (0 at the left edge, 1 at the right) the angle runs
// linearly over 0.4363325 radians, so the middle 80 % covers the range and
// the outer tenths hold the limits.
constexpr double kStripSpan = 0.4363325;

// Refreshes the gate; true while trimming is allowed.
bool trim_allowed() {
  lookup_var(&controls_active_var);
  return controls_active_var.value > 0;
}

int32_t PANEL_CALL trim_strip(PointerRecord* pointer, uint32_t) {
  if (!trim_allowed()) return 0;
  const double width = pointer->area->box.width;
  aileron_trim_angle = (pointer->x / width - 0.5) * kStripSpan;
  if (aileron_trim_angle > kTrimLimit) aileron_trim_angle = kTrimLimit;
  if (aileron_trim_angle < -kTrimLimit) aileron_trim_angle = -kTrimLimit;
  return 0;
}

// The wheel steps are not clamped after the addition: the angle may end up
// to one step beyond its limit.
int32_t PANEL_CALL trim_wheel_down(PointerRecord*, uint32_t) {
  if (!trim_allowed()) return 0;
  if (aileron_trim_angle > -kTrimLimit) aileron_trim_angle -= kTrimStep;
  return 0;
}

int32_t PANEL_CALL trim_wheel_up(PointerRecord*, uint32_t) {
  if (!trim_allowed()) return 0;
  if (aileron_trim_angle < kTrimLimit) aileron_trim_angle += kTrimStep;
  return 0;
}

int32_t PANEL_CALL trim_centre(PointerRecord*, uint32_t) {
  if (!trim_allowed()) return 0;
  aileron_trim_angle = 0;
  return 0;
}

double PANEL_CALL tooltip_trim(double, const void*) { return aileron_trim_angle * 1000; }

// The pointer stands 185 pixels to the right of its position per unit of
// token 785.
double PANEL_CALL pointer_update(Element* element) { return element->source.token.value; }

// clang-format off
constinit ElementChain aileron_trim_chain{&aileron_trim_gauge, {
    {ids::scale, static_image(3076, kDrawLitImage)},  // 0: panel with label and scale
    {ids::pointer, Element{.kind = ElementKind::Slider,  // 1: pointer
                           .resource_id = 3082,
                           .position = {32, 33},
                           .draw_flags = kDrawImage,
                           .source = {.token = {.id = tok::aileron_trim_rad},
                                      .update = pointer_update,
                                      .scale = 185.0},
                           .source_y = {.token = {.id = 0}, .scale = 0}}},
}};
// clang-format on
static_assert(std::size(aileron_trim_chain.elements) == ids::kCount);

constexpr MouseArgument kTrimArgs[] = {{.token = 0, .callback = tooltip_trim}, {}};

constexpr MouseRect kTrimMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_formatted_tooltip("Aileron Trim Angle (%1!d! Percent)", kTrimArgs),
    mouse_child({0, 22, 73, 22}, kCursorHand, kMouseLeftDragging, trim_strip),
    mouse_child({0, 0, 36, 34}, kCursorHand, kMouseWheelDown, trim_wheel_down),  // left half
    mouse_child({32, 0, 10, 22}, kCursorCrosshair, kMouseLeftSingle, trim_centre),
    mouse_child({37, 0, 36, 34}, kCursorHand, kMouseWheelUp, trim_wheel_up),  // right half
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader aileron_trim_gauge =
    gauge_record("Aileron Trim", aileron_trim_chain.list, 73, kTrimMouse, no_service);

}  // namespace vintra
