#include "host/sim/aircraft_model.h"

#include <algorithm>
#include <iterator>

#include "core/numeric.h"
#include "core/sim_ids.h"

namespace panelhost {
namespace {

using namespace sim;

// Flap handle (flap_handle, token 328) detents and the flap position
// (flap_position, token 329) each comes to rest at: up, 1 and full.
constexpr MapPoint kFlapPositions[] = {{0, 0}, {8192, 9525}, {16383, 16383}};
// Flap travel per tick: the full range in about seven seconds.
constexpr double kFlapRate = 128;
// Steps of the flap handle: a detent per event.
constexpr double kFlapHandleStep = 8192;

constexpr const char* kTailwheelLock = "(A:Tailwheel Lock On,bool)";

// Sorted by event id; several rules may share one event and apply in table
// order (a handle moves before its surface sets off after it).
constexpr ModelRule kRules[] = {
    // Flap drive: the flap position (0 up to 16383 full) runs at 128 a step,
    // full travel in about seven seconds at 18 ticks a second.
    {.event = key::flaps_up,
     .effect = ModelEffect::StepTowards,
     .token = tok::flap_position,
     .target = 0,
     .step = 128},
    {.event = key::flaps_approach,
     .effect = ModelEffect::StepTowards,
     .token = tok::flap_position,
     .target = 9525,
     .step = 128},
    {.event = key::flaps_down,
     .effect = ModelEffect::StepTowards,
     .token = tok::flap_position,
     .target = 16383,
     .step = 128},
    {.event = key::power_levers_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::power_lever_left},
    {.event = key::power_levers_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::power_lever_right},
    // Flaps down a detent; the flaps follow.
    {.event = key::flap_handle_down,
     .effect = ModelEffect::StepTowards,
     .token = tok::flap_handle,
     .target = 16383,
     .step = kFlapHandleStep},
    {.event = key::flap_handle_down,
     .effect = ModelEffect::Follow,
     .token = tok::flap_position,
     .step = kFlapRate,
     .source = tok::flap_handle,
     .map = kFlapPositions},
    // Flaps up a detent; the flaps follow.
    {.event = key::flap_handle_up,
     .effect = ModelEffect::StepTowards,
     .token = tok::flap_handle,
     .target = 0,
     .step = kFlapHandleStep},
    {.event = key::flap_handle_up,
     .effect = ModelEffect::Follow,
     .token = tok::flap_position,
     .step = kFlapRate,
     .source = tok::flap_handle,
     .map = kFlapPositions},
    {.event = key::prop_levers_set, .effect = ModelEffect::SetFloat, .token = tok::prop_lever_left},
    {.event = key::prop_levers_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::prop_lever_right},
    {.event = key::power_lever_left_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::power_lever_left},
    {.event = key::power_lever_right_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::power_lever_right},
    {.event = key::condition_lever_left_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::condition_lever_left},
    {.event = key::condition_lever_right_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::condition_lever_right},
    {.event = key::prop_lever_left_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::prop_lever_left},
    {.event = key::prop_lever_right_set,
     .effect = ModelEffect::SetFloat,
     .token = tok::prop_lever_right},
    // Engine tank selectors (integer tank codes): off, all, left main, right
    // main, and the code given.
    {.event = key::tank_selector_1_off,
     .effect = ModelEffect::SetInt32To,
     .token = tok::tank_selector_1,
     .target = 0},
    {.event = key::tank_selector_1_all,
     .effect = ModelEffect::SetInt32To,
     .token = tok::tank_selector_1,
     .target = 1},
    {.event = key::tank_selector_1_left,
     .effect = ModelEffect::SetInt32To,
     .token = tok::tank_selector_1,
     .target = 2},
    {.event = key::tank_selector_1_right,
     .effect = ModelEffect::SetInt32To,
     .token = tok::tank_selector_1,
     .target = 3},
    {.event = key::tank_selector_1_set,
     .effect = ModelEffect::SetInt32,
     .token = tok::tank_selector_1},
    // Sent with the flap drive while aileron_trim_rad (785) is above the flap
    // setting's threshold: a tenth of a degree down a step, to at most -5 degrees.
    {.event = key::aileron_trim_step_down,
     .effect = ModelEffect::StepTowards,
     .token = tok::aileron_trim_rad,
     .target = -0.0873,
     .step = 0.00175},
    // The engine event of an over-temperature or over-torque: once the
    // simulator has taken it, the side's event guard reads 1, and the gauges,
    // which send it only while the guard reads 0, stop sending it.
    {.event = key::engine_fire_left,
     .effect = ModelEffect::SetTarget,
     .token = tok::engine_event_guard_left,
     .target = 1},
    {.event = key::engine_fire_right,
     .effect = ModelEffect::SetTarget,
     .token = tok::engine_event_guard_right,
     .target = 1},
    {.event = key::boost_pump_2_left_toggle,
     .effect = ModelEffect::Toggle,
     .token = tok::boost_pump_2_left},
    {.event = key::boost_pump_2_right_toggle,
     .effect = ModelEffect::Toggle,
     .token = tok::boost_pump_2_right},
    {.event = key::brake_left, .effect = ModelEffect::SetFloat, .token = tok::brake_left_level},
    {.event = key::brake_right, .effect = ModelEffect::SetFloat, .token = tok::brake_right_level},
    {.event = key::lp_cock_left_toggle, .effect = ModelEffect::Toggle, .token = tok::lp_cock_left},
    {.event = key::lp_cock_right_toggle,
     .effect = ModelEffect::Toggle,
     .token = tok::lp_cock_right},
    {.event = key::tank_selector_2_off,
     .effect = ModelEffect::SetInt32To,
     .token = tok::tank_selector_2,
     .target = 0},
    {.event = key::tank_selector_2_all,
     .effect = ModelEffect::SetInt32To,
     .token = tok::tank_selector_2,
     .target = 1},
    {.event = key::tank_selector_2_left,
     .effect = ModelEffect::SetInt32To,
     .token = tok::tank_selector_2,
     .target = 2},
    {.event = key::tank_selector_2_right,
     .effect = ModelEffect::SetInt32To,
     .token = tok::tank_selector_2,
     .target = 3},
    {.event = key::tank_selector_2_set,
     .effect = ModelEffect::SetInt32,
     .token = tok::tank_selector_2},
    {.event = key::tailwheel_lock_toggle,
     .effect = ModelEffect::ToggleCalculator,
     .expression = kTailwheelLock},
};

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

void advance_aircraft_model(SimState& sim) { sim.advance_travels(); }

void prepare_model_tokens(SimState& sim) {
  for (const ModelRule& rule : kRules) {
    if (!sim.has_token(rule.token)) sim.set_float(rule.token, 0.0);
  }
}

}  // namespace panelhost
