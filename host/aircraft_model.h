// A small aircraft model: the plausible effect of key events on the tokens
// the gauges read (levers, selectors, switches), so that a panel driven by
// the host behaves. Table-driven; each rule acts on one token.
#pragma once

#include <cstdint>

#include "host/sim_state.h"

namespace panelhost {

enum class ModelEffect : uint8_t {
  SetFloat,     // the token takes the event's value
  SetInt32,     // the token's first four bytes take the event's value
  Toggle,       // 0 becomes 1, anything else 0
  StepTowards,  // the token moves by `step` towards `target`, stopping there
  SetTarget,    // the token takes `target`, whatever value the event carries
};

struct ModelRule {
  uint32_t event;
  ModelEffect effect;
  uint32_t token;
  double target = 0;
  double step = 0;
};

// Applies every rule of `event` to `sim`. Returns the number of rules applied.
int apply_key_event(SimState& sim, uint32_t event, int32_t value);

// Gives every token a rule writes its slot up front, reading 0.0 as an unknown
// token does, so that the first effect of a key event does not allocate
// during a tick. Tokens already set keep their values.
void prepare_model_tokens(SimState& sim);

}  // namespace panelhost
