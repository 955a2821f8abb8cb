// ITT indicators "Vintra L-ITT" and "Vintra R-ITT": the inter-turbine
// temperature in degrees Celsius on a needle dial, with a tooltip giving the
// reading.
//
// The needle runs the gauge's own model of an engine start over the
// simulator's temperature (tokens 631 / 650, degrees Rankine). A start armed
// with the panel powered (start conditions 563 and 639 / 573 and 658 both
// exactly 1.0, condition lever above 0) fixes a start factor that is larger
// the lower the gas generator speed (624 / 643, percent) and the further the
// power lever (128 / 163, 0 to 16384) is advanced; the light-off then shows
// the simulator's temperature times that factor up to its peak, after which
// the display decays by 5 °C a tick back to the simulator's value. A fuel cut
// (condition lever 130 / 165 below its 164 detent) abandons the transient.
// Without panel power (token 769 other than exactly 1.0) the needle falls by
// 30 °C a tick and climbs back by 30 when power returns.
//
// Every tick shown above 1085 °C counts the gauge's state up. Once the count
// reaches 18, and once the left gauge has run 180 ticks, the service callback
// raises `fire_warning_left` / `fire_warning_right` for the annunciator's FIRE
// light and, while the engine event guard (564 / 574) reads 0, sends the
// engine event 66313 / 66314 on every tick.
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

// Displayed ITT in °C; also the tooltip's reading.
double itt_display_left = 0;
double itt_display_right = 0;
// Highest displayed value of the current start transient, °C.
double itt_peak_left = 0;
double itt_peak_right = 0;
// 1 once the display has fallen below the peak.
int32_t itt_peak_passed_left = 0;
int32_t itt_peak_passed_right = 0;
// The needle's state: -1 while unpowered and until the needle has climbed
// back; 0 idle; 1 start transient armed; counts up by one every tick shown
// above 1085 °C, in 8 bits, so that 127 + 1 gives -128.
int8_t itt_state_left = 0;
int8_t itt_state_right = 0;
// Start factor: the light-off shows the simulator's temperature times this;
// 1.0 means no transient.
double itt_start_factor_left = 1.0;
double itt_start_factor_right = 1.0;
// Ticks of the left gauge's pre-update phase, counted up to 180 and read by
// both service callbacks: neither raises a fire warning before it is there.
uint8_t itt_settle_counter = 0;

constexpr uint8_t kSettleTicks = 180;
constexpr double kOverTemperature = 1085;  // °C: every tick above counts
constexpr double kDialTop = 1200;          // °C: the display never goes above
constexpr int8_t kFireCount = 18;          // ticks above 1085 that raise the fire warning
constexpr double kConditionRunDetent = 164;
constexpr double kPowerLeverIdle = 200;
constexpr double kPowerLeverPerFactor = 6554;  // lever units per unit of start factor
constexpr int8_t kUnpowered = -1;
// Gas generator speed (percent) that chooses the needle's law: above
// kNgRunning the engine runs, above kNgAccelerating it accelerates after
// light-off, below that the start has not lit.
constexpr double kNgRunning = 50;
constexpr double kNgAccelerating = 10;
// Unpowered, the needle falls by kUnpoweredFall a tick while it reads above
// kUnpoweredFloor, then drops to 0.
constexpr double kUnpoweredFloor = 60;
constexpr double kUnpoweredFall = 30;

struct IttSide {
  double& display;
  double& peak;
  int32_t& peak_passed;
  int8_t& state;
  double& start_factor;
  int32_t& fire_warning;
  TokenRecord& gas_generator;
  TokenRecord& condition_lever;
  TokenRecord& power_lever;
  TokenRecord& engine_running;
  TokenRecord& start_condition_a;
  TokenRecord& start_condition_b;
  TokenRecord& event_guard;
  KeyEventId engine_event;
};

const IttSide kSides[2] = {
    {itt_display_left, itt_peak_left, itt_peak_passed_left, itt_state_left, itt_start_factor_left,
     fire_warning_left, gas_generator_left_var, condition_lever_left_var, power_lever_left_var,
     engine_running_left_var, start_condition_a_left_var, fuel_pressure_left_var,
     engine_event_guard_left_var, key::engine_fire_left},
    {itt_display_right, itt_peak_right, itt_peak_passed_right, itt_state_right,
     itt_start_factor_right, fire_warning_right, gas_generator_right_var, condition_lever_right_var,
     power_lever_right_var, engine_running_right_var, start_condition_a_right_var,
     fuel_pressure_right_var, engine_event_guard_right_var, key::engine_fire_right},
};

constexpr NonlinearityEntry kIttTable[] = {
    {{174, 270}, 0, 0}, {{150, 280}, 200, 0}, {{51, 233}, 400, 0},  {{22, 128}, 600, 0},
    {{85, 37}, 800, 0}, {{195, 28}, 1000, 0}, {{271, 90}, 1200, 0},
};

// The simulator gives the temperature in degrees Rankine. The gauge has
// always converted with the factor 0.5555556, not 5/9; the few hundredths of
// a degree it gives away are part of what the needle shows.
double celsius_from_rankine(double rankine) { return rankine * 0.5555556 - 273.15; }

// The state counts in 8 bits and wraps from 127 to -128; done on the unsigned
// byte so the wrap is well defined.
int8_t count_up(int8_t state) { return static_cast<int8_t>(static_cast<uint8_t>(state) + 1u); }

// After the peak, or once a fuel cut has abandoned the start: the display
// decays by 5 °C a tick while it is 10 or more above the simulator's value;
// within 10 of it the transient is over.
void decay_or_end_transient(const IttSide& s, double t) {
  if (s.display >= t + 10) {
    s.display -= 5;
  } else {
    s.start_factor = 1.0;
  }
}

void abandon_transient(const IttSide& s, double t) {
  s.peak = 0;
  s.peak_passed = 0;
  s.state = 0;
  decay_or_end_transient(s, t);
}

// Tracks the peak of the light-off: the first tick below it marks it passed.
void track_peak(const IttSide& s) {
  if (s.display < s.peak) {
    s.peak_passed = 1;
  } else {
    s.peak = s.display;
  }
}

// Gas generator above 50 %: the engine runs.
void running(const IttSide& s, double t, double condition) {
  if (s.start_factor == 1.0 && s.state != kUnpowered) {
    s.display = t;
  } else if (s.state == kUnpowered) {
    // Power has come back: climb by 30 a tick until within 60 of the
    // simulator's temperature t.
    if (s.display <= t - 60) {
      s.display += 30;
    } else {
      s.state = 0;
    }
  } else if (condition < kConditionRunDetent && s.display < kOverTemperature) {
    abandon_transient(s, t);  // fuel cut during the transient
  } else if (s.peak_passed == 0) {
    s.display = t * s.start_factor;
    track_peak(s);
  } else {
    decay_or_end_transient(s, t);
  }
}

// Gas generator between 10 and 50 %: the engine accelerates through light-off.
void accelerating(const IttSide& s, double t, double condition) {
  lookup_var(&s.power_lever);
  lookup_var(&s.engine_running);
  const double lever = s.power_lever.value;
  if (s.start_factor == 1.0 && lever < kPowerLeverIdle) {
    s.display = t;
  } else if (condition < kConditionRunDetent && s.display < kOverTemperature &&
             lever < kPowerLeverIdle) {
    abandon_transient(s, t);
  } else if (s.peak_passed == 0 && s.engine_running.value == 1.0) {
    s.display = t * s.start_factor;
    if (s.state == 0) {
      // A lever advanced during the light-off raises a small factor to at
      // least 1.5, which arms the transient.
      if (lever > kPowerLeverIdle && s.start_factor < 1.5) {
        s.start_factor = lever / kPowerLeverPerFactor + 1.5;
      }
      if (s.start_factor >= 1.5) s.state = 1;
    }
    if (s.state != 0) track_peak(s);
  } else if (s.display >= t + 10) {
    s.display -= 5;
  } else {
    s.display = t;
  }
}

// Gas generator at 10 % or less, before light-off: the display is the
// simulator's temperature t, and an armed start fixes the factor of the
// light-off to come.
void before_light_off(const IttSide& s, double t, double gas_generator) {
  s.display = t;
  lookup_var(&s.condition_lever);
  lookup_var(&s.start_condition_a);
  lookup_var(&s.start_condition_b);
  if (s.start_condition_a.value == 1.0 && s.condition_lever.value > 0 &&
      s.start_condition_b.value == 1.0) {
    lookup_var(&s.power_lever);
    if (s.state == 0) {
      const double lever = s.power_lever.value;
      if (gas_generator < 4) {
        s.start_factor = 2.5;
      } else if (lever < kPowerLeverIdle) {
        s.start_factor = 10 / gas_generator;
      } else {
        s.start_factor = 10 / gas_generator + lever / kPowerLeverPerFactor;
      }
      if (s.start_factor > 1.0) s.state = 1;
    }
  } else {
    s.peak = 0;
    s.peak_passed = 0;
    s.start_factor = 1.0;
    s.state = 0;
  }
}

template <int S>
double PANEL_CALL needle_update(Element* element) {
  const IttSide& s = kSides[S];
  const double t = celsius_from_rankine(element->source.token.value);
  lookup_var(&panel_power_var);
  if (panel_power_var.value != 1.0) {
    s.state = kUnpowered;
    s.display = s.display > kUnpoweredFloor ? s.display - kUnpoweredFall : 0;
  } else {
    lookup_var(&s.gas_generator);
    lookup_var(&s.condition_lever);
    const double gas_generator = s.gas_generator.value;
    if (gas_generator > kNgRunning) {
      running(s, t, s.condition_lever.value);
    } else if (gas_generator > kNgAccelerating) {
      accelerating(s, t, s.condition_lever.value);
    } else {
      before_light_off(s, t, gas_generator);
    }
  }
  if (s.display > kOverTemperature) {
    s.state = count_up(s.state);
    if (s.display > kDialTop) s.display = kDialTop;
  }
  if (s.display < 0) s.display = 0;
  return s.display;
}

// Raises the side's fire warning and, while the guard reads 0, sends the
// engine event; on every tick while the over-temperature count stands at 18
// or more.
void raise_fire_warning(const IttSide& s) {
  s.fire_warning = 1;
  lookup_var(&s.event_guard);
  if (s.event_guard.value == 0) trigger_key_event(s.engine_event, 0);
}

void PANEL_CALL left_service(GaugeHeader*, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  if (itt_settle_counter < kSettleTicks) {
    ++itt_settle_counter;
  } else if (itt_state_left >= kFireCount) {
    raise_fire_warning(kSides[0]);
  }
}

// The right gauge keeps no counter of its own: alone on a panel it never
// raises its warning.
void PANEL_CALL right_service(GaugeHeader*, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  if (itt_state_right < kFireCount || itt_settle_counter < kSettleTicks) return;
  raise_fire_warning(kSides[1]);
}

template <int S>
double PANEL_CALL tooltip_reading(double, const void*) {
  return kSides[S].display;
}

constexpr MouseArgument kLeftArgs[] = {{.token = 0, .callback = tooltip_reading<0>}, {}};
constexpr MouseArgument kRightArgs[] = {{.token = 0, .callback = tooltip_reading<1>}, {}};

// The degree sign is the single byte 0xB0 (octal 260) of the Windows-1252
// code page.
constexpr DialMouse kLeftMouse = dial_tooltip("Left ITT Indicator (%1!d! \260C)", kLeftArgs);
constexpr DialMouse kRightMouse = dial_tooltip("Right ITT Indicator (%1!d! \260C)", kRightArgs);

template <int S>
constexpr Element itt_needle(uint32_t token) {
  return dial_needle({150, 150}, token, needle_update<S>, kIttTable, kDialNeedleFailure);
}

// clang-format off
constinit ElementChain left_chain{&left_itt_gauge, {
    {ids::dial_face, static_image(1078, kDrawLitImage)},  // 0: dial face
    {ids::needle, itt_needle<0>(tok::itt_left_degR)},  // 1: needle
}};
static_assert(std::size(left_chain.elements) == ids::kCount);
constinit ElementChain right_chain{&right_itt_gauge, {
    {ids::dial_face, static_image(1078, kDrawLitImage)},
    {ids::needle, itt_needle<1>(tok::itt_right_degR)},
}};
// clang-format on
static_assert(std::size(right_chain.elements) == ids::kCount);

}  // namespace

constinit GaugeHeader left_itt_gauge =
    gauge_record("Vintra L-ITT", left_chain.list, 57, kLeftMouse.rects, left_service);
constinit GaugeHeader right_itt_gauge =
    gauge_record("Vintra R-ITT", right_chain.list, 57, kRightMouse.rects, right_service);

}  // namespace vintra
