// The direct effect of key events on the tokens the gauges read (levers,
// selectors, switches, the flap drive, the toe-brake pedals), the part of the
// aircraft model that answers a command at once. Table-driven; each rule acts
// on one token or one calculator expression. The model's systems (engines,
// fuel, electrics; aircraft_model.h) read these tokens as their inputs.
#pragma once

#include <cstdint>
#include <span>

#include "host/sim/sim_state.h"

namespace panelhost {

enum class ModelEffect : uint8_t {
  SetFloat,     // the token takes the event's value
  SetInt32,     // the token's first four bytes take the event's value
  SetInt32To,   // the token's first four bytes take `target`, whatever the value
  Toggle,       // 0 becomes 1, anything else 0
  StepTowards,  // the token moves by `step` towards `target`, stopping there
  // The token travels at `step` per tick towards the value of token `source`
  // looked up in `map` (linear between its points), as a flap surface
  // follows its handle after the handle has moved.
  Follow,
  ToggleCalculator,  // the expression's value: 0 becomes 1, anything else 0
  SetTarget,         // the token takes `target`, whatever value the event carries
};

// One point of a Follow rule's map: where the token goes for a source value.
struct MapPoint {
  double source;
  double token;
};

struct ModelRule {
  uint32_t event;
  ModelEffect effect;
  uint32_t token = 0;  // 0 for a ToggleCalculator rule
  double target = 0;
  double step = 0;
  uint32_t source = 0;                 // Follow
  std::span<const MapPoint> map = {};  // Follow: increasing source values
  const char* expression = nullptr;    // ToggleCalculator
};

// Applies every rule of `event` to `sim`. Returns the number of rules applied.
int apply_key_event(SimState& sim, uint32_t event, int32_t value);

// Gives every token a rule writes its slot up front, reading 0.0 as an unknown
// token does, so that the first effect of a key event does not allocate
// during a tick. Tokens already set keep their values.
void prepare_key_effect_tokens(SimState& sim);

}  // namespace panelhost
