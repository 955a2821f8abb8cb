#include "host/sim/model/key_effects.h"

#include <algorithm>
#include <iterator>

#include "core/numeric.h"
#include "core/sim_ids.h"

namespace panelhost {
namespace {

namespace key = sim::key;
namespace tok = sim::tok;

// Flap handle detents and the flap position each comes to rest at: up, 1 and
// full (tok::flap_handle 328, tok::flap_position 329).
constexpr MapPoint kFlapPositions[] = {{0, 0}, {8192, 9525}, {16383, 16383}};
// Flap travel per tick: the full range in about seven seconds.
constexpr double kFlapRate = 128;
// Steps of the flap handle: a detent per event.
constexpr double kFlapHandleStep = 8192;

constexpr const char* kTailwheelLock = "(A:Tailwheel Lock On,bool)";

// Toe-brake pedals (tok::deflection_1_rad 786, tok::deflection_2_rad 784): the
// deflection a pedal reports when it is pushed to its stop, which the
// toe-brake gauge's calibration takes as the pedal's full travel.
constexpr double kPedalFullDeflection = 0.35;

// One rule of each effect, so that the table below reads one rule a line.
constexpr ModelRule set_float(uint32_t event, uint32_t token) {
  return {.event = event, .effect = ModelEffect::SetFloat, .token = token};
}
constexpr ModelRule set_int32(uint32_t event, uint32_t token) {
  return {.event = event, .effect = ModelEffect::SetInt32, .token = token};
}
constexpr ModelRule set_int32_to(uint32_t event, uint32_t token, double target) {
  return {.event = event, .effect = ModelEffect::SetInt32To, .token = token, .target = target};
}
constexpr ModelRule toggle(uint32_t event, uint32_t token) {
  return {.event = event, .effect = ModelEffect::Toggle, .token = token};
}
constexpr ModelRule step_towards(uint32_t event, uint32_t token, double target, double step) {
  return {.event = event,
          .effect = ModelEffect::StepTowards,
          .token = token,
          .target = target,
          .step = step};
}
constexpr ModelRule follow(uint32_t event, uint32_t token, uint32_t source,
                           std::span<const MapPoint> map, double step) {
  return {.event = event,
          .effect = ModelEffect::Follow,
          .token = token,
          .step = step,
          .source = source,
          .map = map};
}
constexpr ModelRule toggle_calculator(uint32_t event, const char* expression) {
  return {.event = event, .effect = ModelEffect::ToggleCalculator, .expression = expression};
}
constexpr ModelRule set_target(uint32_t event, uint32_t token, double target) {
  return {.event = event, .effect = ModelEffect::SetTarget, .token = token, .target = target};
}

// The flap position token: 0 up, kFlapsApproach at the approach setting,
// kFlapsFull fully down; the drive moves kFlapStep a key event.
constexpr double kFlapsApproach = 9525;
constexpr double kFlapsFull = 16383;
constexpr double kFlapStep = 128;

// Sorted by event id; several rules may share one event and apply in table
// order (a handle moves before its surface sets off after it).
// clang-format off
constexpr ModelRule kRules[] = {
    // Flap drive: the flap position (0 up to 16383 full) runs at 128 a step,
    // full travel in about seven seconds at 18 ticks a second.
    step_towards(key::flaps_up,       tok::flap_position, 0,              kFlapStep),
    step_towards(key::flaps_approach, tok::flap_position, kFlapsApproach, kFlapStep),
    step_towards(key::flaps_down,     tok::flap_position, kFlapsFull,     kFlapStep),
    // Toe-brake calibration, answered as a set of pedals would: both pedals
    // centred (deflections exactly 0), pedal 2 and pedal 1 pushed to their stop.
    set_target(key::calibrate_centre, tok::deflection_1_rad, 0),
    set_target(key::calibrate_centre, tok::deflection_2_rad, 0),
    set_target(key::calibrate_out_2,  tok::deflection_2_rad, kPedalFullDeflection),
    set_target(key::calibrate_out_1,  tok::deflection_1_rad, kPedalFullDeflection),
    set_float(key::power_levers_set, tok::power_lever_left),
    set_float(key::power_levers_set, tok::power_lever_right),
    // Flaps down a detent; the flaps follow.
    step_towards(key::flap_handle_down, tok::flap_handle, 16383, kFlapHandleStep),
    follow(key::flap_handle_down, tok::flap_position, tok::flap_handle, kFlapPositions, kFlapRate),
    // Flaps up a detent; the flaps follow.
    step_towards(key::flap_handle_up, tok::flap_handle, 0, kFlapHandleStep),
    follow(key::flap_handle_up, tok::flap_position, tok::flap_handle, kFlapPositions, kFlapRate),
    set_float(key::prop_levers_set,           tok::prop_lever_left),
    set_float(key::prop_levers_set,           tok::prop_lever_right),
    set_float(key::power_lever_left_set,      tok::power_lever_left),
    set_float(key::power_lever_right_set,     tok::power_lever_right),
    set_float(key::condition_lever_left_set,  tok::condition_lever_left),
    set_float(key::condition_lever_right_set, tok::condition_lever_right),
    set_float(key::prop_lever_left_set,       tok::prop_lever_left),
    set_float(key::prop_lever_right_set,      tok::prop_lever_right),
    // Engine tank selectors (integer tank codes): off, all, left main, right
    // main, and the code given.
    set_int32_to(key::tank_selector_1_off,   tok::tank_selector_1, 0),
    set_int32_to(key::tank_selector_1_all,   tok::tank_selector_1, 1),
    set_int32_to(key::tank_selector_1_left,  tok::tank_selector_1, 2),
    set_int32_to(key::tank_selector_1_right, tok::tank_selector_1, 3),
    set_int32(key::tank_selector_1_set,      tok::tank_selector_1),
    // Sent with the flap drive while the aileron trim (radians) is above the
    // flap setting's threshold: a tenth of a degree down a step, to at most
    // -5 degrees.
    step_towards(key::aileron_trim_step_down, tok::aileron_trim_rad, -0.0873, 0.00175),
    // The engine event of an over-temperature or over-torque: once the
    // simulator has taken it, the side's event guard reads 1, and the gauges,
    // which send it only while the guard reads 0, stop sending it.
    set_target(key::engine_fire_left,  tok::engine_event_guard_left,  1),
    set_target(key::engine_fire_right, tok::engine_event_guard_right, 1),
    toggle(key::boost_pump_2_left_toggle,  tok::boost_pump_2_left),
    toggle(key::boost_pump_2_right_toggle, tok::boost_pump_2_right),
    set_float(key::brake_left,  tok::brake_left_level),
    set_float(key::brake_right, tok::brake_right_level),
    toggle(key::lp_cock_left_toggle,  tok::lp_cock_left),
    toggle(key::lp_cock_right_toggle, tok::lp_cock_right),
    set_int32_to(key::tank_selector_2_off,   tok::tank_selector_2, 0),
    set_int32_to(key::tank_selector_2_all,   tok::tank_selector_2, 1),
    set_int32_to(key::tank_selector_2_left,  tok::tank_selector_2, 2),
    set_int32_to(key::tank_selector_2_right, tok::tank_selector_2, 3),
    set_int32(key::tank_selector_2_set,      tok::tank_selector_2),
    toggle_calculator(key::tailwheel_lock_toggle, kTailwheelLock),
};
// clang-format on

constexpr bool by_event(const ModelRule& a, const ModelRule& b) { return a.event < b.event; }
static_assert(std::is_sorted(std::begin(kRules), std::end(kRules), by_event));

constexpr bool map_is_increasing(std::span<const MapPoint> map) {
  for (std::size_t i = 1; i < map.size(); ++i) {
    if (!(map[i - 1].source < map[i].source)) return false;
  }
  return true;
}
static_assert(std::all_of(std::begin(kRules), std::end(kRules), [](const ModelRule& rule) {
  return rule.effect != ModelEffect::Follow || (!rule.map.empty() && map_is_increasing(rule.map));
}));

// The map's value at `source`, linear between points and held beyond the ends.
double look_up(std::span<const MapPoint> map, double source) {
  if (source <= map.front().source) return map.front().token;
  for (std::size_t i = 1; i < map.size(); ++i) {
    if (source <= map[i].source) {
      const MapPoint& a = map[i - 1];
      const MapPoint& b = map[i];
      return a.token + (b.token - a.token) * (source - a.source) / (b.source - a.source);
    }
  }
  return map.back().token;
}

void apply(SimState& sim, const ModelRule& rule, int32_t value) {
  switch (rule.effect) {
    case ModelEffect::SetFloat:
      sim.set_float(rule.token, value);
      break;
    case ModelEffect::SetInt32:
      sim.set_int32(rule.token, value);
      break;
    case ModelEffect::SetInt32To:
      sim.set_int32(rule.token, panel::saturating_truncate<int32_t>(rule.target));
      break;
    case ModelEffect::Toggle:
      sim.set_float(rule.token, sim.number(rule.token) != 0 ? 0.0 : 1.0);
      break;
    case ModelEffect::SetTarget:
      sim.set_float(rule.token, rule.target);
      break;
    case ModelEffect::StepTowards: {
      const double now = sim.number(rule.token);
      const double next = now < rule.target ? std::min(now + rule.step, rule.target)
                                            : std::max(now - rule.step, rule.target);
      sim.set_float(rule.token, next);
      break;
    }
    case ModelEffect::Follow:
      sim.start_travel(rule.token, look_up(rule.map, sim.number(rule.source)), rule.step);
      break;
    case ModelEffect::ToggleCalculator:
      sim.set_calculator(rule.expression, sim.calculator(rule.expression) != 0 ? 0.0 : 1.0);
      break;
  }
}

}  // namespace

int apply_key_event(SimState& sim, uint32_t event, int32_t value) {
  const ModelRule probe{.event = event, .effect = ModelEffect::SetFloat, .token = 0};
  auto [first, last] = std::equal_range(std::begin(kRules), std::end(kRules), probe, by_event);
  for (auto it = first; it != last; ++it) apply(sim, *it, value);
  return static_cast<int>(last - first);
}

void prepare_key_effect_tokens(SimState& sim) {
  for (const ModelRule& rule : kRules) {
    if (!sim.has_token(rule.token)) sim.set_float(rule.token, 0.0);
  }
}

}  // namespace panelhost
