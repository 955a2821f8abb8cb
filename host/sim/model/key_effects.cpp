#include "host/sim/model/key_effects.h"

#include <algorithm>
#include <iterator>

#include "core/numeric.h"

namespace panelhost {
namespace {

// Flap handle (token 328) detents and the flap position (token 329) each
// comes to rest at: up, 1 and full.
constexpr MapPoint kFlapPositions[] = {{0, 0}, {8192, 9525}, {16383, 16383}};
// Flap travel per tick: the full range in about seven seconds.
constexpr double kFlapRate = 128;
// Steps of the flap handle: a detent per event.
constexpr double kFlapHandleStep = 8192;

constexpr const char* kTailwheelLock = "(A:Tailwheel Lock On,bool)";

// Toe-brake pedals (tokens 786 and 784, radians): the deflection a pedal
// reports when it is pushed to its stop, which the toe-brake gauge's
// calibration takes as the pedal's full travel.
constexpr double kPedalFullDeflection = 0.35;

// Sorted by event id; several rules may share one event and apply in table
// order (a handle moves before its surface sets off after it).
constexpr ModelRule kRules[] = {
    // Flap drive: the flap position (0 up to 16383 full) runs at 128 a step,
    // full travel in about seven seconds at 18 ticks a second.
    {.event = 65595, .effect = ModelEffect::StepTowards, .token = 329, .target = 0, .step = 128},
    {.event = 65597, .effect = ModelEffect::StepTowards, .token = 329, .target = 9525,
     .step = 128},
    {.event = 65599, .effect = ModelEffect::StepTowards, .token = 329, .target = 16383,
     .step = 128},
    // Toe-brake calibration, answered as a set of pedals would: both pedals
    // centred (deflections exactly 0), pedal 2 and pedal 1 pushed to their stop.
    {.event = 65612, .effect = ModelEffect::SetTarget, .token = 786, .target = 0},
    {.event = 65612, .effect = ModelEffect::SetTarget, .token = 784, .target = 0},
    {.event = 65613, .effect = ModelEffect::SetTarget, .token = 784,
     .target = kPedalFullDeflection},
    {.event = 65690, .effect = ModelEffect::SetTarget, .token = 786,
     .target = kPedalFullDeflection},
    {.event = 65697, .effect = ModelEffect::SetFloat, .token = 128},  // both power levers
    {.event = 65697, .effect = ModelEffect::SetFloat, .token = 163},
    // Flaps down a detent; the flaps follow.
    {.event = 65758,
     .effect = ModelEffect::StepTowards,
     .token = 328,
     .target = 16383,
     .step = kFlapHandleStep},
    {.event = 65758,
     .effect = ModelEffect::Follow,
     .token = 329,
     .step = kFlapRate,
     .source = 328,
     .map = kFlapPositions},
    // Flaps up a detent; the flaps follow.
    {.event = 65759,
     .effect = ModelEffect::StepTowards,
     .token = 328,
     .target = 0,
     .step = kFlapHandleStep},
    {.event = 65759,
     .effect = ModelEffect::Follow,
     .token = 329,
     .step = kFlapRate,
     .source = 328,
     .map = kFlapPositions},
    {.event = 65767, .effect = ModelEffect::SetFloat, .token = 129},  // both propeller levers
    {.event = 65767, .effect = ModelEffect::SetFloat, .token = 164},
    {.event = 65820, .effect = ModelEffect::SetFloat, .token = 128},  // left power lever
    {.event = 65821, .effect = ModelEffect::SetFloat, .token = 163},  // right power lever
    {.event = 65919, .effect = ModelEffect::SetFloat, .token = 130},  // left condition lever
    {.event = 65920, .effect = ModelEffect::SetFloat, .token = 165},  // right condition lever
    {.event = 65923, .effect = ModelEffect::SetFloat, .token = 129},  // left propeller lever
    {.event = 65924, .effect = ModelEffect::SetFloat, .token = 164},  // right propeller lever
    // Engine tank selectors (integer tank codes): off, all, left main, right
    // main, and the code given.
    {.event = 65955, .effect = ModelEffect::SetInt32To, .token = 307, .target = 0},
    {.event = 65956, .effect = ModelEffect::SetInt32To, .token = 307, .target = 1},
    {.event = 65957, .effect = ModelEffect::SetInt32To, .token = 307, .target = 2},
    {.event = 65958, .effect = ModelEffect::SetInt32To, .token = 307, .target = 3},
    {.event = 65962, .effect = ModelEffect::SetInt32, .token = 307},
    // Sent with the flap drive while token 785 (radians) is above the flap
    // setting's threshold: a tenth of a degree down a step, to at most -5 degrees.
    {.event = 66276, .effect = ModelEffect::StepTowards, .token = 785, .target = -0.0873,
     .step = 0.00175},
    // The engine event of an over-temperature or over-torque: once the
    // simulator has taken it, the side's event guard reads 1, and the gauges,
    // which send it only while the guard reads 0, stop sending it.
    {.event = 66313, .effect = ModelEffect::SetTarget, .token = 564, .target = 1},  // left engine
    {.event = 66314, .effect = ModelEffect::SetTarget, .token = 574, .target = 1},  // right engine
    {.event = 66340, .effect = ModelEffect::Toggle, .token = 891},  // left boost pump 2
    {.event = 66341, .effect = ModelEffect::Toggle, .token = 892},  // right boost pump 2
    {.event = 66387, .effect = ModelEffect::SetFloat, .token = 320},  // left brake level
    {.event = 66388, .effect = ModelEffect::SetFloat, .token = 321},  // right brake level
    {.event = 66494, .effect = ModelEffect::Toggle, .token = 895},  // left LP cock
    {.event = 66495, .effect = ModelEffect::Toggle, .token = 896},  // right LP cock
    {.event = 66516, .effect = ModelEffect::SetInt32To, .token = 906, .target = 0},
    {.event = 66517, .effect = ModelEffect::SetInt32To, .token = 906, .target = 1},
    {.event = 66518, .effect = ModelEffect::SetInt32To, .token = 906, .target = 2},
    {.event = 66519, .effect = ModelEffect::SetInt32To, .token = 906, .target = 3},
    {.event = 66523, .effect = ModelEffect::SetInt32, .token = 906},
    {.event = 66541, .effect = ModelEffect::ToggleCalculator, .expression = kTailwheelLock},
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

void prepare_key_effect_tokens(SimState& sim) {
  for (const ModelRule& rule : kRules) {
    if (!sim.has_token(rule.token)) sim.set_float(rule.token, 0.0);
  }
}

}  // namespace panelhost
