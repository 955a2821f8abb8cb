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
  SetInt32To,   // the token's first four bytes take `target`, whatever the value
  Toggle,       // 0 becomes 1, anything else 0
  StepTowards,  // the token moves by `step` towards `target`, stopping there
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

}  // namespace panelhost
