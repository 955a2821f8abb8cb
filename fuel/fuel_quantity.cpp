// Fuel quantity indicators with their red LOW LEVEL lamps.
//
// "Vintra L_Fuelquantity" / "Vintra R_Fuelquantity" (2D panel): a dual dial
// in percent, the MAIN needle on the left half showing the main tank (token
// 291 left, 297 right; 8388608 = full, / 83886.08 gives percent) and the EXT
// needle on the right half showing external tank 1 or 2, read through the
// calculator in percent. "Vintra L_Fuelquantity_VC" / "Vintra
// R_Fuelquantity_VC" (virtual cockpit): one needle in pounds (/ 9274.3, a
// full tank is about 904.5 lb) that falls to OFF (-30) without panel power
// (token 769, powered only at exactly 1.0).
//
// Every needle is damped: within its snap window it jumps to the quantity,
// outside it closes a fixed fraction of the distance per update. The lamp
// lights while the damped main value is at or below its threshold, or while
// the annunciator's lamp test runs (`lamp_test_active`), provided token 1 is
// non-zero. Reads only; writes nothing other gauges read.
#include <cstdint>
#include <iterator>
#include <type_traits>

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
// Element indices by name (core/element_ids.h).
namespace ids = el::fuel_quantity;
namespace vc_ids = el::fuel_quantity_vc;

// 2D gauges: last calculator result for the external tank, shown needle
// values (percent) and the lamp flag (0 or 1).
double qty_ext_level_left = 0.0;
double qty_main_shown_left = 0.0;
double qty_ext_shown_left = 0.0;
int32_t qty_low_lamp_left = 0;
double qty_ext_level_right = 0.0;
double qty_main_shown_right = 0.0;
double qty_ext_shown_right = 0.0;
int32_t qty_low_lamp_right = 0;

// VC gauges: shown needle value (pounds, -30 = OFF) and the lamp flag.
double qty_vc_shown_left = 0.0;
int32_t qty_vc_low_lamp_left = 0;
double qty_vc_shown_right = 0.0;
int32_t qty_vc_low_lamp_right = 0;

constexpr double kPercentPerTokenUnit = 83886.08;  // token / this = percent
constexpr double kTokenUnitsPerPound = 9274.3;     // token / this = pounds
constexpr double kLowPercent = 19.56;              // 2D lamp threshold
constexpr double kLowPounds = 177.0;               // VC lamp threshold
constexpr double kVcOff = -30.0;                   // the OFF mark below 0 lb
constexpr double kVcFull = 940.0;

struct Side2d {
  double& ext_level;
  double& main_shown;
  double& ext_shown;
  int32_t& low_lamp;
  const char* ext_expression;
  double divisor;   // 11 left, 12 right
  double ext_fall;  // per update while token 1 is zero: 2.5 left, 2.6 right
};

const Side2d kSides2d[2] = {
    {qty_ext_level_left, qty_main_shown_left, qty_ext_shown_left, qty_low_lamp_left,
     "(A:FUEL TANK EXTERNAL1 LEVEL,percent)", 11.0, 2.5},
    {qty_ext_level_right, qty_main_shown_right, qty_ext_shown_right, qty_low_lamp_right,
     "(A:FUEL TANK EXTERNAL2 LEVEL,percent)", 12.0, 2.6},
};

struct SideVc {
  double& shown;
  int32_t& low_lamp;
};

const SideVc kSidesVc[2] = {
    {qty_vc_shown_left, qty_vc_low_lamp_left},
    {qty_vc_shown_right, qty_vc_low_lamp_right},
};

constexpr NonlinearityEntry kExtTable[] = {
    {{197, 40}, 100, 0},
    {{240, 150}, 50, 0},
    {{196, 260}, 0, 0},
};
constexpr NonlinearityEntry kMainTable[] = {
    {{103, 260}, 0, 0},
    {{60, 150}, 50, 0},
    {{102, 40}, 100, 0},
};
constexpr NonlinearityEntry kVcTable[] = {
    {{36, 193}, -30, 0},
    {{19, 173}, 0, 0},
    {{143, 17}, 400, 0},
    {{257, 219}, 940, 0},
};
// The external-tank scale runs from full down to empty; the others upwards.
static_assert(kExtTable[0].value > kExtTable[1].value && kExtTable[1].value > kExtTable[2].value);
static_assert(kMainTable[0].value < kMainTable[1].value &&
              kMainTable[1].value < kMainTable[2].value);
static_assert(kVcTable[0].value == kVcOff && kVcTable[3].value == kVcFull);

// One damping step: a target strictly within the snap window of the shown
// value is taken at once; otherwise the needle closes 1/divisor of the gap.
constexpr double damp(double shown, double target, double window, double divisor) {
  if (shown - window < target && target < shown + window) return target;
  return shown + (target - shown) / divisor;
}

constexpr double clamp_to(double value, double lowest, double highest) {
  if (value > highest) value = highest;
  if (value < lowest) value = lowest;
  return value;
}

// Lit while the shown quantity is at or below the threshold or the lamp test
// runs, and then only while the lamp's token 1 reads non-zero.
int32_t lamp_flag(double shown, double threshold, double token_1) {
  if (shown > threshold && lamp_test_active == 0) return 0;
  return token_1 != 0 ? 1 : 0;
}

template <int S>
double PANEL_CALL main_needle_update(Element* element) {
  const Side2d& side = kSides2d[S];
  const double target = element->source.token.value / kPercentPerTokenUnit;
  side.main_shown = clamp_to(damp(side.main_shown, target, 3.0, side.divisor), 0.0, 100.0);
  return side.main_shown;
}

template <int S>
double PANEL_CALL ext_needle_update(Element* element) {
  const Side2d& side = kSides2d[S];
  double v = side.ext_shown;
  if (element->source.token.value != 0) {
    execute_calculator_code(side.ext_expression, &side.ext_level, nullptr, nullptr);
    v = damp(v, side.ext_level, 3.0, side.divisor);
  } else if (v > 0) {
    v -= side.ext_fall;
  }
  side.ext_shown = clamp_to(v, 0.0, 100.0);
  return side.ext_shown;
}

template <int S>
double PANEL_CALL vc_needle_update(Element* element) {
  const SideVc& side = kSidesVc[S];
  const double target = element->source.token.value / kTokenUnitsPerPound;
  double v = side.shown;
  lookup_var(&panel_power_var);
  if (panel_power_var.value == 1.0) {
    v = damp(v, target, 27.0, 11.0);
  } else if (v > kVcOff) {
    v -= 30.0;
  } else {
    v = kVcOff;
  }
  side.shown = clamp_to(v, kVcOff, kVcFull);
  return side.shown;
}

template <int S>
double PANEL_CALL lamp_update_2d(Element* element) {
  kSides2d[S].low_lamp =
      lamp_flag(kSides2d[S].main_shown, kLowPercent, element->source.token.value);
  return 0.0;
}

template <int S>
double PANEL_CALL lamp_update_vc(Element* element) {
  kSidesVc[S].low_lamp = lamp_flag(kSidesVc[S].shown, kLowPounds, element->source.token.value);
  return 0.0;
}

// The lamp flag computed in the last update is shown from this one on.
void show_lamp(GaugeHeader* gauge, int32_t low_lamp) {
  show_element_if(background_of(gauge), ids::low_level_lamp, low_lamp == 1);
}

template <int S>
void PANEL_CALL service_2d(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase == kPhasePreUpdate) show_lamp(gauge, kSides2d[S].low_lamp);
}

template <int S>
void PANEL_CALL service_vc(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase == kPhasePreUpdate) show_lamp(gauge, kSidesVc[S].low_lamp);
}

constexpr Element face(int32_t resource_id) { return static_image(resource_id, kDrawLitImage); }

constexpr Element low_lamp(UpdateCallback update) {
  return {.kind = ElementKind::Icon,
          .resource_id = 3070,
          .position = {136, 241},
          .failure = kFuelFailure,
          .draw_flags = kDrawBrightHidden,
          .source = {.token = {.id = tok::electrics_on}, .update = update},
          .icon_mode = 3};
}

template <std::size_t N>
constexpr Element needle(int32_t resource_id, PixelPoint position, PixelPoint pivot, uint32_t token,
                         UpdateCallback update, const NonlinearityEntry (&table)[N]) {
  return {.kind = ElementKind::Needle,
          .resource_id = resource_id,
          .position = position,
          .pivot = pivot,
          .failure = kFuelFailure,
          .draw_flags = kDrawLitSmooth,
          .source = {.token = {.id = token}, .update = update},
          .table = table,
          .table_count = N};
}

// clang-format off
constinit ElementChain left_chain{&left_fuelquantity_gauge, {
    {ids::face, face(3058)},  // 0: FUEL QUANT %
    {ids::low_level_lamp, low_lamp(lamp_update_2d<0>)},  // 1: LOW LEVEL
    // 2: EXT needle, 3: MAIN needle
    {ids::ext_needle, needle(3064, {80, 150}, {3, 7}, tok::electrics_on, ext_needle_update<0>, kExtTable)},
    {ids::main_needle, needle(3064, {220, 150}, {3, 7}, tok::main_tank_left, main_needle_update<0>, kMainTable)},
}};
static_assert(std::size(left_chain.elements) == ids::kCount);
constinit ElementChain right_chain{&right_fuelquantity_gauge, {
    {ids::face, face(3058)},
    {ids::low_level_lamp, low_lamp(lamp_update_2d<1>)},
    {ids::ext_needle, needle(3064, {80, 150}, {3, 7}, tok::electrics_on, ext_needle_update<1>, kExtTable)},
    {ids::main_needle, needle(3064, {220, 150}, {3, 7}, tok::main_tank_right, main_needle_update<1>, kMainTable)},
}};
static_assert(std::size(right_chain.elements) == ids::kCount);
constinit ElementChain left_vc_chain{&left_fuelquantity_vc_gauge, {
    {vc_ids::face, face(3052)},  // 0: FUEL QTY LBS X 100
    {vc_ids::low_level_lamp, low_lamp(lamp_update_vc<0>)},  // 1: LOW LEVEL lamp
    // 2: needle
    {vc_ids::needle, needle(9000, {150, 150}, {7, 7}, tok::main_tank_left, vc_needle_update<0>, kVcTable)},
}};
static_assert(std::size(left_vc_chain.elements) == vc_ids::kCount);
constinit ElementChain right_vc_chain{&right_fuelquantity_vc_gauge, {
    {vc_ids::face, face(3052)},
    {vc_ids::low_level_lamp, low_lamp(lamp_update_vc<1>)},
    {vc_ids::needle, needle(9000, {150, 150}, {7, 7}, tok::main_tank_right, vc_needle_update<1>, kVcTable)},
}};
// clang-format on
static_assert(std::size(right_vc_chain.elements) == vc_ids::kCount);
static_assert(std::extent_v<decltype(left_chain.elements)> == ids::main_needle + 1);
static_assert(std::extent_v<decltype(right_chain.elements)> == ids::main_needle + 1);
static_assert(ids::ext_needle > ids::low_level_lamp && ids::main_needle > ids::ext_needle);
static_assert(std::extent_v<decltype(left_vc_chain.elements)> == vc_ids::needle + 1);
static_assert(std::extent_v<decltype(right_vc_chain.elements)> == vc_ids::needle + 1);

// Tooltips only: the gauge's help text, the dial's and the lamp's.
struct QuantityMouse {
  MouseRect rects[8];
};

constexpr QuantityMouse quantity_mouse(uint32_t gauge_help, PixelBox dial, uint32_t dial_help) {
  return {{
      mouse_parent({0, 0, 0, 0}, gauge_help),
      mouse_parent(dial, 0),
      mouse_help_tooltip(dial_help),  // the dial
      mouse_end_parent(),
      mouse_parent({125, 232, 50, 68}, 0xab2b),  // the LOW LEVEL lamp
      mouse_end_parent(),
      mouse_end_parent(),
      mouse_end(),
  }};
}

constexpr QuantityMouse kLeftMouse = quantity_mouse(0xab29, {0, 0, 150, 231}, 0x3112);
constexpr QuantityMouse kRightMouse = quantity_mouse(0xab2a, {0, 0, 150, 231}, 0x3113);
constexpr QuantityMouse kLeftVcMouse = quantity_mouse(0, {0, 0, 301, 231}, 0x3112);
constexpr QuantityMouse kRightVcMouse = quantity_mouse(0, {0, 0, 301, 231}, 0x3113);

}  // namespace

constinit GaugeHeader left_fuelquantity_gauge =
    gauge_record("Vintra L_Fuelquantity", left_chain.list, 57, kLeftMouse.rects, service_2d<0>);
constinit GaugeHeader right_fuelquantity_gauge =
    gauge_record("Vintra R_Fuelquantity", right_chain.list, 57, kRightMouse.rects, service_2d<1>);
constinit GaugeHeader left_fuelquantity_vc_gauge = gauge_record(
    "Vintra L_Fuelquantity_VC", left_vc_chain.list, 57, kLeftVcMouse.rects, service_vc<0>);
constinit GaugeHeader right_fuelquantity_vc_gauge = gauge_record(
    "Vintra R_Fuelquantity_VC", right_vc_chain.list, 57, kRightVcMouse.rects, service_vc<1>);

}  // namespace vintra
