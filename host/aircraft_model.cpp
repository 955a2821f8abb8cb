/*
 * Turns a key event into changes of the simulator state by looking it up in a constant table. The
 * public function finds the event's run of neighbouring rows by binary search and passes each row
 * to a helper that writes one token. Nothing is kept here between calls: all state lives in the
 * SimState passed in, and an event without a row leaves it untouched.
 */
#include "host/aircraft_model.h"

#include <algorithm>
#include <iterator>

#include "core/numeric.h"

namespace panelhost {
namespace {

// Sorted by event id; several rules may share one event.
constexpr ModelRule kRules[] = {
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
    // Engine tank selectors (integer tank codes): off, all, left main, right
    // main, and the code given.
    {.event = 65955, .effect = ModelEffect::SetInt32To, .token = 307, .target = 0},
    {.event = 65956, .effect = ModelEffect::SetInt32To, .token = 307, .target = 1},
    {.event = 65957, .effect = ModelEffect::SetInt32To, .token = 307, .target = 2},
    {.event = 65958, .effect = ModelEffect::SetInt32To, .token = 307, .target = 3},
    {.event = 65962, .effect = ModelEffect::SetInt32, .token = 307},
    {.event = 66340, .effect = ModelEffect::Toggle, .token = 891},  // left boost pump 2
    {.event = 66341, .effect = ModelEffect::Toggle, .token = 892},  // right boost pump 2
    {.event = 66494, .effect = ModelEffect::Toggle, .token = 895},  // left LP cock
    {.event = 66495, .effect = ModelEffect::Toggle, .token = 896},  // right LP cock
    {.event = 66516, .effect = ModelEffect::SetInt32To, .token = 906, .target = 0},
    {.event = 66517, .effect = ModelEffect::SetInt32To, .token = 906, .target = 1},
    {.event = 66518, .effect = ModelEffect::SetInt32To, .token = 906, .target = 2},
    {.event = 66519, .effect = ModelEffect::SetInt32To, .token = 906, .target = 3},
    {.event = 66523, .effect = ModelEffect::SetInt32, .token = 906},
};

// Compares the event alone, so rows sharing an event count as equal and the search returns them as
// one range.
constexpr bool by_event(const ModelRule& a, const ModelRule& b) { return a.event < b.event; }
// The binary search relies on this order; a row added out of place stops the build instead of
// being missed at run time.
static_assert(std::is_sorted(std::begin(kRules), std::end(kRules), by_event));

// Only SetFloat and SetInt32 use the event's value; the other effects work from the rule and the
// token's present number.
void apply(SimState& sim, const ModelRule& rule, int32_t value) {
  switch (rule.effect) {
    case ModelEffect::SetFloat:
      sim.set_float(rule.token, value);
      break;
    case ModelEffect::SetInt32:
      sim.set_int32(rule.token, value);
      break;
    case ModelEffect::SetInt32To:
      // The target is stored as a double, so it is converted to the integer the token holds; the
      // table's targets 0 to 3 pass through exactly.
      sim.set_int32(rule.token, panel::saturating_truncate<int32_t>(rule.target));
      break;
    case ModelEffect::Toggle:
      sim.set_float(rule.token, sim.number(rule.token) != 0 ? 0.0 : 1.0);
      break;
    case ModelEffect::StepTowards: {
      const double now = sim.number(rule.token);
      // The min and max keep a step from overshooting: from 0.9 with step 0.25 and target 1, the
      // sum 1.15 is cut to 1. Once there, the second branch takes max(0.75, 1) and the token stays
      // at 1.
      const double next = now < rule.target ? std::min(now + rule.step, rule.target)
                                            : std::max(now - rule.step, rule.target);
      sim.set_float(rule.token, next);
      break;
    }
  }
}

}  // namespace

int apply_key_event(SimState& sim, uint32_t event, int32_t value) {
  // Only the probe's event matters to the search; its effect and token are filler.
  const ModelRule probe{.event = event, .effect = ModelEffect::SetFloat, .token = 0};
  auto [first, last] = std::equal_range(std::begin(kRules), std::end(kRules), probe, by_event);
  // Rows are applied in table order. Event 65697 writes its value to tokens 128 and 163 and
  // returns 2; an unlisted event gives an empty range and returns 0.
  for (auto it = first; it != last; ++it) apply(sim, *it, value);
  return static_cast<int>(last - first);
}

}  // namespace panelhost
