#include "host/aircraft_model.h"

#include <algorithm>
#include <iterator>

namespace panelhost {
namespace {

// Sorted by event id; several rules may share one event.
constexpr ModelRule kRules[] = {
    // Flap drive: the flap position (0 up to 16383 full) runs at 128 a step,
    // full travel in about seven seconds at 18 ticks a second.
    {.event = 65595, .effect = ModelEffect::StepTowards, .token = 329, .target = 0, .step = 128},
    {.event = 65597, .effect = ModelEffect::StepTowards, .token = 329, .target = 9525,
     .step = 128},
    {.event = 65599, .effect = ModelEffect::StepTowards, .token = 329, .target = 16383,
     .step = 128},
    {.event = 65697, .effect = ModelEffect::SetFloat, .token = 128},  // both power levers
    {.event = 65697, .effect = ModelEffect::SetFloat, .token = 163},
    {.event = 65767, .effect = ModelEffect::SetFloat, .token = 129},  // both propeller levers
    {.event = 65767, .effect = ModelEffect::SetFloat, .token = 164},
    {.event = 65820, .effect = ModelEffect::SetFloat, .token = 128},  // left power lever
    {.event = 65821, .effect = ModelEffect::SetFloat, .token = 163},  // right power lever
    {.event = 65919, .effect = ModelEffect::SetFloat, .token = 130},  // left condition lever
    {.event = 65920, .effect = ModelEffect::SetFloat, .token = 165},  // right condition lever
    {.event = 65923, .effect = ModelEffect::SetFloat, .token = 129},  // left propeller lever
    {.event = 65924, .effect = ModelEffect::SetFloat, .token = 164},  // right propeller lever
    // Sent with the flap drive while token 785 (radians) is above the flap
    // setting's threshold: a tenth of a degree down a step, to at most -5 degrees.
    {.event = 66276, .effect = ModelEffect::StepTowards, .token = 785, .target = -0.0873,
     .step = 0.00175},
    // The engine event of an over-temperature or over-torque: once the
    // simulator has taken it, the side's event guard reads 1, and the gauges,
    // which send it only while the guard reads 0, stop sending it.
    {.event = 66313, .effect = ModelEffect::SetTarget, .token = 564, .target = 1},  // left engine
    {.event = 66314, .effect = ModelEffect::SetTarget, .token = 574, .target = 1},  // right engine
};

constexpr bool by_event(const ModelRule& a, const ModelRule& b) { return a.event < b.event; }
static_assert(std::is_sorted(std::begin(kRules), std::end(kRules), by_event));

void apply(SimState& sim, const ModelRule& rule, int32_t value) {
  switch (rule.effect) {
    case ModelEffect::SetFloat:
      sim.set_float(rule.token, value);
      break;
    case ModelEffect::SetInt32:
      sim.set_int32(rule.token, value);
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
  }
}

}  // namespace

int apply_key_event(SimState& sim, uint32_t event, int32_t value) {
  const ModelRule probe{.event = event, .effect = ModelEffect::SetFloat, .token = 0};
  auto [first, last] = std::equal_range(std::begin(kRules), std::end(kRules), probe, by_event);
  for (auto it = first; it != last; ++it) apply(sim, *it, value);
  return static_cast<int>(last - first);
}

void prepare_model_tokens(SimState& sim) {
  for (const ModelRule& rule : kRules) {
    if (!sim.has_token(rule.token)) sim.set_float(rule.token, 0.0);
  }
}

}  // namespace panelhost
