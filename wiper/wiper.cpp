// Windshield wiper "Vintra wiper" with its switch "Vintra wiper switch" and
// speed knob "Vintra wiper speed knob".
//
// The wiper gauge draws the arm (a needle turning with the arm angle θ) and
// the blade (a slider that keeps its slant while the arm carries it across).
// The switch selects run (ON), stop (OFF) or park (PARK); the knob sets the
// stroke time in update ticks, 10 (fast) to 25 (slow). The three gauges talk
// only through the module variables below: the wiper reads no simulator
// variable and sends no key event. The whole motion is computed by the arm
// needle's update callback once per tick, before the blade's callbacks read
// its result. Angles are in radians; π is the constant 3.14159265359
// throughout, which is what the stroke's end and the knob's angle use.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/vintra_wiper_gauges.h"

namespace wiper {
namespace {

using namespace panel;
// Element indices by name (core/element_ids.h).
namespace ids = el::wiper;
namespace switch_ids = el::wiper_switch;
namespace knob_ids = el::wiper_speed_knob;

// Update ticks per stroke, 10 to 25; written by the knob, read by the arm.
double wiper_speed = 25.0;
// 0 stop (middle), 1 run (upper), 2 park (lower).
uint8_t wiper_switch_position = 0;
// 1 while the wiper runs continuously.
int32_t wiper_run = 0;
// 1 while the wiper finishes its stroke to park.
int32_t wiper_park = 0;
// Arm angle θ: 0 at rest (right), π at the far end (left).
double wiper_arm_angle = 0.0;
// Blade angle φ: kBladeRest at rest, kBladeFarEnd at the far end.
double wiper_blade_angle = -0.36902362823;
// 1 while θ increases, 0 on the return stroke.
int32_t wiper_outbound = 1;
// cos φ of the last arm update.
double wiper_blade_cos = 0.0;
// Blade horizontal value of the last blade update, read by its vertical one.
double wiper_blade_x = 0.0;

constexpr double kPi = 3.14159265359;
constexpr double kBladeRest = -0.36902362823;
constexpr double kBladeFarEnd = -2.77178625722;
// The parallel rod turns the blade with the arm: each step turns it by
// K / s times the sine of the arm angle at the middle of the step.
constexpr double kBladeCoupling = 3.76823409906645;
// cos φ at rest, so that the blade's horizontal value is about 1 there.
constexpr double kBladeNormaliser = 0.93268;
// The blade rides on a circle of 356 pixels about the slider's position.
constexpr double kBladePathSquared = 126736;  // 356²
constexpr double kBladePathX = 332;

constexpr uint8_t kSwitchStop = 0;
constexpr uint8_t kSwitchRun = 1;
constexpr uint8_t kSwitchPark = 2;

// ---- Motion ---------------------------------------------------------------------

// One step of the outbound stroke, the blade turned by the sine at the middle
// of the step just made.
void outbound_step(double step, double coupling) {
  wiper_arm_angle = wiper_arm_angle + step;
  wiper_blade_angle = wiper_blade_angle - coupling * std::sin(wiper_arm_angle - step / 2);
}

void return_step(double step, double coupling) {
  wiper_arm_angle = wiper_arm_angle - step;
  wiper_blade_angle = wiper_blade_angle + coupling * std::sin(wiper_arm_angle + step / 2);
}

void at_far_end() {
  wiper_arm_angle = kPi;
  wiper_blade_angle = kBladeFarEnd;
  wiper_outbound = 0;
}

void at_rest() {
  wiper_arm_angle = 0.0;
  wiper_blade_angle = kBladeRest;
}

// Arm needle: moves the wiper one tick and shows cos θ. Running is tested
// first, so it wins over a park request left standing. A stopped wiper stays
// where it is, also half way through a stroke.
double PANEL_CALL arm_update(Element*) {
  const double step = kPi / wiper_speed;
  const double coupling = kBladeCoupling / wiper_speed;
  if (wiper_run == 1) {
    if (wiper_outbound == 1) {
      outbound_step(step, coupling);
      if (wiper_arm_angle >= kPi) at_far_end();
    } else {
      return_step(step, coupling);
      if (wiper_arm_angle <= 0) {
        at_rest();
        wiper_outbound = 1;
      }
    }
  } else if (wiper_park == 1) {
    // Parking finishes the stroke in hand: on to the far end if it was
    // outbound, then back, and clears itself in the tick after θ is home.
    if (wiper_outbound == 1 && wiper_arm_angle > 0) {
      outbound_step(step, coupling);
      if (wiper_arm_angle > kPi) at_far_end();
    } else if (wiper_arm_angle > 0) {
      return_step(step, coupling);
    } else {
      at_rest();
      wiper_park = 0;
    }
  }
  wiper_blade_cos = std::cos(wiper_blade_angle);
  return std::cos(wiper_arm_angle);
}

// Blade horizontal value: about 1 at rest (356 pixels right of the slider's
// position), about -1 at the far end.
double PANEL_CALL blade_x_update(Element*) {
  wiper_blade_x = wiper_blade_cos / kBladeNormaliser;
  return wiper_blade_x;
}

// Blade vertical value, read after the horizontal one: the height on the
// blade's circle, 356 at mid stroke and about 128.5 at either end. The
// radicand stays positive since |b| never exceeds 1 / 0.93268.
double PANEL_CALL blade_y_update(Element*) {
  const double x = kBladePathX * wiper_blade_x;
  return std::sqrt(kBladePathSquared - x * x);
}

// ---- Switch -------------------------------------------------------------------------

constexpr const char* kSwitchClick = "sound\\Click4.wav";

int32_t PANEL_CALL run_clicked(PointerRecord*, uint32_t) {
  if (wiper_switch_position != kSwitchRun) {
    play_click(kSwitchClick);
    wiper_run = 1;
    wiper_switch_position = kSwitchRun;
  }
  return 1;
}

int32_t PANEL_CALL stop_clicked(PointerRecord*, uint32_t) {
  if (wiper_switch_position != kSwitchStop) {
    play_click(kSwitchClick);
    wiper_run = 0;
    wiper_park = 0;
    wiper_switch_position = kSwitchStop;
  }
  return 0;
}

int32_t PANEL_CALL park_clicked(PointerRecord*, uint32_t) {
  if (wiper_switch_position != kSwitchPark) {
    play_click(kSwitchClick);
    wiper_run = 0;
    wiper_park = 1;
    wiper_switch_position = kSwitchPark;
  }
  return 1;
}

// Shows the lever of the selected position; with both hidden the face shows
// the middle (OFF) position.
void PANEL_CALL switch_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  Element* background = background_of(gauge);
  switch (wiper_switch_position) {
    case kSwitchStop:
      hide_element(background, switch_ids::lever_park);
      hide_element(background, switch_ids::lever_on);
      break;
    case kSwitchRun:
      hide_element(background, switch_ids::lever_park);
      show_element(background, switch_ids::lever_on);
      break;
    case kSwitchPark:
      hide_element(background, switch_ids::lever_on);
      show_element(background, switch_ids::lever_park);
      break;
  }
}

// ---- Speed knob ---------------------------------------------------------------------

// The speed the pointer asks for: 10 plus 15 times its angle seen from the
// middle of the area's bottom edge (0 to the right, π/2 straight up, π to the
// left), over π. Below the area (while dragging) the nearer end of the scale;
// beside or above it nothing changes.
int32_t PANEL_CALL knob_dragged(PointerRecord* pointer, uint32_t) {
  const double u = static_cast<double>(pointer->x) / pointer->area->box.width;
  const double v = static_cast<double>(pointer->y) / pointer->area->box.height;
  if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
    if (u > 0.5) {
      wiper_speed = 10 + 15 * std::atan((1 - v) / (2 * u - 1)) / kPi;
    } else if (u < 0.5) {
      wiper_speed = 10 + 15 * (std::atan((1 - v) / (2 * u - 1)) + kPi) / kPi;
    } else {
      wiper_speed = 17.5;
    }
  } else if (v > 1) {
    wiper_speed = u > 0.5 ? 10 : u < 0.5 ? 25 : 17.5;
  }
  return 0;
}

// Knob pointer: 0 at the slowest speed (lower left), 100 at the fastest.
double PANEL_CALL knob_pointer_update(Element*) { return (25 - wiper_speed) * 100 / 15; }

// ---- Records ----------------------------------------------------------------------------

constexpr FailureEntry kFailure[] = {{20, 1, 0}, {}};

constexpr NonlinearityEntry kArmTable[] = {
    {{-4, 184}, -1, 0},
    {{378, 18}, 0, 0},
    {{708, 241}, 1, 0},
};

constexpr NonlinearityEntry kKnobTable[] = {
    {{0, 93}, 0, 0}, {{18, 10}, 25, 0}, {{49, 0}, 50, 0}, {{81, 10}, 75, 0}, {{99, 93}, 100, 0},
};

template <std::size_t N>
constexpr bool increasing(const NonlinearityEntry (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (!(table[i - 1].value < table[i].value)) return false;
  }
  return true;
}
static_assert(increasing(kArmTable) && increasing(kKnobTable));

constexpr Element arm_needle() {
  return {.kind = ElementKind::Needle,
          .resource_id = 1006,
          .position = {352, 401},
          .pivot = {34, 27},
          .failure = kFailure,
          .draw_flags = kDrawSmoothImage,
          .source = {.update = arm_update},
          .table = kArmTable,
          .table_count = std::size(kArmTable)};
}

constexpr Element blade() {
  return {.kind = ElementKind::Slider,
          .resource_id = 1012,
          .position = {308, 242},
          .failure = kFailure,
          .draw_flags = kDrawSmoothImage,
          .source = {.update = blade_x_update, .scale = 356.0},
          .source_y = {.update = blade_y_update, .scale = -1.0}};
}

// clang-format off
constinit ElementChain wiper_chain{&wiper_gauge, {
    {ids::windshield, static_image(1000, kDrawImage)},  // 0: windshield area, all black
    {ids::arm, arm_needle()},  // 1: arm with its parallel rod
    {ids::blade, blade()},  // 2: blade
}};
// clang-format on
static_assert(std::size(wiper_chain.elements) == ids::kCount);

constexpr MouseRect kWiperMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_end_parent(),
    mouse_end(),
};

constexpr Element lever(int32_t resource_id, PixelPoint position) {
  return {.kind = ElementKind::Icon,
          .resource_id = resource_id,
          .position = position,
          .draw_flags = kDrawImage | kDrawHidden,  // hidden
          .icon_mode = 3};
}

// clang-format off
constinit ElementChain switch_chain{&wiper_switch_gauge, {
    {switch_ids::switch_face, static_image(1024, kDrawTransparent)},  // 0: switch face, lever in the middle (OFF)
    {switch_ids::lever_park, lever(1036, {18, 47})},  // 1: lever down (PARK)
    {switch_ids::lever_on, lever(1030, {18, 12})},  // 2: lever up (ON)
}};
// clang-format on
static_assert(std::size(switch_chain.elements) == switch_ids::kCount);

constexpr MouseRect kSwitchMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_child({0, 0, 77, 33}, kCursorUpArrow, kMouseLeftSingle, run_clicked),      // ON
    mouse_child({0, 34, 77, 40}, kCursorHand, kMouseLeftSingle, stop_clicked),       // OFF
    mouse_child({0, 75, 77, 33}, kCursorDownArrow, kMouseLeftSingle, park_clicked),  // PARK
    mouse_end_parent(),
    mouse_end(),
};

constexpr Element knob_pointer() {
  return {.kind = ElementKind::Needle,
          .resource_id = 2006,
          .position = {49, 93},
          .pivot = {0, 1},
          .draw_flags = kDrawLitSmooth,
          .source = {.update = knob_pointer_update},
          .table = kKnobTable,
          .table_count = std::size(kKnobTable)};
}

// clang-format off
constinit ElementChain knob_chain{&speed_knob_gauge, {
    {knob_ids::knob_face, static_image(2000, kDrawNightLit | kDrawTransparent)},  // 0: knob face labelled WIPER SPEED
    {knob_ids::pointer, knob_pointer()},  // 1: knob pointer
}};
// clang-format on
static_assert(std::size(knob_chain.elements) == knob_ids::kCount);

constexpr MouseRect kKnobMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_child({6, 0, 87, 93}, kCursorHand, kMouseLeftDragging, knob_dragged),
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader wiper_gauge =
    gauge_record("Vintra wiper", wiper_chain.list, 435, kWiperMouse, no_service);
constinit GaugeHeader wiper_switch_gauge =
    gauge_record("Vintra wiper switch", switch_chain.list, 23, kSwitchMouse, switch_service);
constinit GaugeHeader speed_knob_gauge =
    gauge_record("Vintra wiper speed knob", knob_chain.list, 21, kKnobMouse, no_service);

}  // namespace wiper
