// Toe brakes "Vintra Toebrakes": an invisible gauge that turns two simulator
// deflections into differential wheel braking.
//
// Reads deflection 1 (token 786, dead zone 0.031416) and deflection 2 (token
// 784, dead zone 0.021), the brake levels (tokens 320 and 321), the
// suspension threshold (token 61), the gate (token 60, the carrier icon's own
// token) and the tailwheel lock "(A:Tailwheel Lock On,bool)". A deflection
// beyond its dead zone applies that side's brake progressively (events 66387
// negative side, 66388 positive side, −16384 released to +16384 full),
// releases the other and unlocks the tailwheel (66541 toggles it); both back
// inside their dead zones lock the tailwheel and release both brakes.
//
// At start the gauge calibrates: it sends 65690 and 65613 until both
// deflections read positive (their maxima), then 65612 until both read
// exactly 0. The curve's exponent is kept between flights in
// "vintra_toebrakes.dat" in the current directory, "%f" without a line end:
// read at the first pre-initialize, replaced at every pre-kill (never when it
// was there but could not be read).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/numeric.h"
#include "core/panel_service.h"
#include "core/sim_ids.h"
#include "core/stored_file.h"
#include "core/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::toebrakes;

// −1 exponent not read yet, 1 read, 2 maxima captured and centring, 10
// operating, 11 operating with a hold captured. Never below 10 again once
// operating, so the file is read and the calibration runs once per load.
int8_t toe_brake_state = -1;
// Exponent of the brake curve; always within the stored range below.
double toe_brake_exponent = 0.8;
// 1 while no brake levels are computed (a hold or a suspension).
int32_t toe_brake_hold = 0;
// Calibrated maxima of deflections 1 (token 786) and 2 (token 784); positive
// once calibrated.
double deflection_1_max = 0;
double deflection_2_max = 0;
// Negative-side brake level (token 320) captured when a hold begins.
double hold_brake_level = 0;
// Integer result of the last evaluation of the tailwheel lock expression.
int32_t tailwheel_lock_result = 0;

TokenRecord airspeed_var = {.id = tok::airspeed_kt};           // above 60: braking suspended
TokenRecord brake_left_var = {.id = tok::brake_left_level};    // set by brake_left
TokenRecord brake_right_var = {.id = tok::brake_right_level};  // set by brake_right
TokenRecord deflection_1_var = {.id = tok::deflection_1_rad};  // signed
TokenRecord deflection_2_var = {.id = tok::deflection_2_rad};  // signed

StoredFile toe_brake_file = {.name = "vintra_toebrakes.dat"};

constexpr const char* kTailwheelLock = "(A:Tailwheel Lock On,bool)";

constexpr int32_t kBrakeReleased = -16384;
constexpr int32_t kBrakeFull = 16384;
// The braking logic holds off above this airspeed (knots) and while both
// brake levels read above kBrakeSet (on the −16384 to 16384 scale).
constexpr double kBrakesOffAboveKt = 60;
constexpr double kBrakeSet = 5;

constexpr double kDeadZone1 = 0.031416;
constexpr double kDeadZone2 = 0.021;
// Deflection 2 weighs 0.53 against deflection 1 when choosing which one the
// brake follows; a tie goes to deflection 2.
constexpr double kDeflection2Weight = 0.53;

// The exponents the file keeps as they are: "%f" writes 0.000001 as the
// smallest above 0, and the 19 characters read back hold at most 19 integer
// digits, so anything below 10^19 comes back as the same value. An exponent
// outside (with it 0, negative, infinite and NaN, which leave no brake curve
// rising from released to full) keeps the one in use.
constexpr double kExponentLowest = 0.000001;
constexpr double kExponentBeyond = 1e19;
constexpr bool usable_exponent(double e) { return e >= kExponentLowest && e < kExponentBeyond; }
static_assert(usable_exponent(0.8) && !usable_exponent(0) && !usable_exponent(-1) &&
              !usable_exponent(1e-320) && !usable_exponent(1e20));

// Brake level of deflection x with its maximum m: from −16384 at rest to
// +16384 at the maximum and beyond. The dead zone is not subtracted.
int32_t brake_level(double x, double m) {
  const double r = std::fabs(x) / m;
  if (r >= 1) return kBrakeFull;
  return key_value(kBrakeFull - 32768 * std::pow(1 - r, toe_brake_exponent));
}

void release_both() {
  trigger_key_event(key::brake_left, kBrakeReleased);
  trigger_key_event(key::brake_right, kBrakeReleased);
}

void read_tailwheel_lock() {
  execute_calculator_code(kTailwheelLock, nullptr, &tailwheel_lock_result, nullptr);
}

// Toggles the tailwheel lock if the expression shows it `wrong`.
void set_tailwheel_lock_unless(int32_t wrong) {
  read_tailwheel_lock();
  if (tailwheel_lock_result == wrong) {
    trigger_key_event(key::tailwheel_lock_toggle, 0);
    read_tailwheel_lock();
  }
}

void read_stored_exponent() {
  char line[kStoredLineBytes];
  // Missing (created empty), unreadable or empty: nothing read yet.
  if (!read_stored_line(toe_brake_file, line)) return;
  // A line without a usable number (no digits at all, NaN, infinite, zero or
  // negative) would leave no braking at all, and be written back so for
  // good; the exponent in use stays instead.
  char* end = nullptr;
  const double e = std::strtod(line, &end);
  if (end != line && usable_exponent(e)) toe_brake_exponent = e;
  toe_brake_state = 1;
}

void write_stored_exponent() { write_stored_number(toe_brake_file, toe_brake_exponent); }

void calibrate() {
  if (toe_brake_state < 2) {
    trigger_key_event(key::calibrate_out_1, 0);
    trigger_key_event(key::calibrate_out_2, 0);
    lookup_var(&deflection_1_var);
    lookup_var(&deflection_2_var);
    if (deflection_1_var.value > 0 && deflection_2_var.value > 0) {
      deflection_1_max = deflection_1_var.value;
      deflection_2_max = deflection_2_var.value;
      toe_brake_state = 2;
    }
  }
  if (toe_brake_state == 2) {
    trigger_key_event(key::calibrate_centre, 0);
    lookup_var(&deflection_1_var);
    lookup_var(&deflection_2_var);
    if (deflection_1_var.value == 0 && deflection_2_var.value == 0) toe_brake_state = 10;
  }
}

void PANEL_CALL toebrakes_service(GaugeHeader*, uint32_t phase, uint32_t) {
  switch (phase) {
    case kPhasePreInitialize:
      if (toe_brake_state < 0) read_stored_exponent();
      break;
    case kPhasePreUpdate:
      if (toe_brake_state < 10) calibrate();
      break;
    case kPhasePreKill:
      write_stored_exponent();
      break;
    default:
      break;
  }
}

void compute_brakes() {
  lookup_var(&deflection_1_var);
  lookup_var(&deflection_2_var);
  const double d = deflection_1_var.value;
  const double h = deflection_2_var.value;
  if (d < -kDeadZone1 || h < -kDeadZone2) {
    set_tailwheel_lock_unless(1);
    if (brake_right_var.value > 0) trigger_key_event(key::brake_right, kBrakeReleased);
    const int32_t level = kDeflection2Weight * h > d ? brake_level(d, deflection_1_max)
                                                     : brake_level(h, deflection_2_max);
    trigger_key_event(key::brake_left, level);
  } else if (d > kDeadZone1 || h > kDeadZone2) {
    set_tailwheel_lock_unless(1);
    if (brake_left_var.value > 0) trigger_key_event(key::brake_left, kBrakeReleased);
    const int32_t level = kDeflection2Weight * h < d ? brake_level(d, deflection_1_max)
                                                     : brake_level(h, deflection_2_max);
    trigger_key_event(key::brake_right, level);
  } else if (d != 0 || h != 0) {
    set_tailwheel_lock_unless(0);
    release_both();
  }
}

// Update callback of the carrier icon, whose token 60 the panel system has
// refreshed. Always 1.0.
double PANEL_CALL braking_update(Element* element) {
  if (toe_brake_state <= 9) return 1.0;
  if (element->source.token.value != 1.0) {
    // The brake levels of the last refresh, not refreshed here.
    if ((brake_left_var.value > kBrakeSet || brake_right_var.value > kBrakeSet) &&
        toe_brake_hold == 0) {
      release_both();
      toe_brake_hold = 1;
    }
    return 1.0;
  }
  lookup_var(&brake_left_var);
  lookup_var(&brake_right_var);
  lookup_var(&airspeed_var);
  const bool suspended = airspeed_var.value > kBrakesOffAboveKt;
  const bool hold =
      (brake_left_var.value > kBrakeSet && brake_right_var.value > kBrakeSet) || suspended;
  if (hold) {
    if (toe_brake_hold == 0) {
      if (suspended) release_both();
      toe_brake_hold = 1;
    } else if (!suspended && toe_brake_state == 10) {
      hold_brake_level = brake_left_var.value;
      toe_brake_state = 11;
    } else if (toe_brake_state == 11 && hold_brake_level > brake_left_var.value) {
      release_both();
      toe_brake_state = 10;
      toe_brake_hold = 0;
    }
  } else {
    toe_brake_hold = 0;
  }
  if (toe_brake_hold == 0) compute_brakes();
  return 1.0;
}

// clang-format off
constinit ElementChain toebrakes_chain{&toebrakes_gauge, {
    {ids::placeholder, static_image(3020, kDrawTransparent)},  // 0: placeholder pixel
    {ids::braking_carrier, Element{.kind = ElementKind::Icon,     // 1: carrier of the braking logic
                                   .resource_id = 3020,
                                   .draw_flags = kDrawErase | kDrawHidden,
                                   .source = {.token = {.id = tok::controls_active}, .update = braking_update},
                                   .icon_mode = 1}},
}};
// clang-format on
static_assert(std::size(toebrakes_chain.elements) == ids::kCount);

constexpr MouseRect kToebrakesMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader toebrakes_gauge =
    gauge_record("Vintra Toebrakes", toebrakes_chain.list, 0, kToebrakesMouse, toebrakes_service);

}  // namespace vintra
