// Fuel panels: tank selection while the crossfeed is open. The positions of
// both boost pumps 1 and both transfer switches pick a row; its rules, tried
// in order against the tank conditions, give the tank code for each engine.
// Conditions: E1 / E2 the external tank 1 / 2 holds fuel (above 0.005
// percent), M1 / M2 the left / right main tank is above 40 (raw token 291 /
// 297). A selector that already holds its target gets no event.
#include <cstddef>

#include "fuel/fuel_panel.h"

namespace vintra::fuel_panel {
namespace {

using namespace panel;

// What a rule asks of one condition.
enum Need : int8_t { kNo = 0, kYes = 1, kAny = 2 };

struct Rule {
  Need e1, m1, e2, m2;  // in this order in every table below
  int32_t t1, t2;       // tank codes for engine 1 and engine 2
};

struct Combination {
  int32_t pump_left, pump_right;  // boost pumps 1
  Need transfer_left, transfer_right;
  const Rule* rules;
  int rule_count;
};

constexpr int32_t L = kTankLeftMain;
constexpr int32_t R = kTankRightMain;
constexpr int32_t X1 = kTankExternal1;
constexpr int32_t X2 = kTankExternal2;

// Each rule names the conditions it needs; the others may be either way.
constexpr Rule kBothPumpsBothTransfers[] = {
    {kYes, kAny, kYes, kAny, X1, X2},  // E1, E2
    {kNo, kYes, kNo, kYes, L, R},      // M1, not E1, M2, not E2
    {kNo, kNo, kYes, kAny, X2, X2},    // not M1, not E1, E2
    {kYes, kAny, kNo, kNo, X1, X1},    // E1, not M2, not E2
    {kNo, kAny, kNo, kNo, L, L},       // not E1, not M2, not E2
    {kNo, kNo, kNo, kAny, R, R},       // not M1, not E1, not E2
    {kYes, kAny, kNo, kYes, X1, R},    // E1, M2, not E2
    {kNo, kYes, kYes, kAny, L, X2},    // M1, not E1, E2
};
constexpr Rule kBothPumpsNoTransfer[] = {
    {kAny, kYes, kAny, kYes, L, R},  // M1, M2
    {kAny, kYes, kAny, kNo, L, L},   // M1, not M2
    {kAny, kAny, kAny, kAny, R, R},  // otherwise
};
constexpr Rule kBothPumpsLeftTransfer[] = {
    {kYes, kAny, kAny, kYes, X1, R},  // E1, M2
    {kYes, kAny, kAny, kNo, X1, X1},  // E1, not M2
    {kNo, kAny, kAny, kNo, L, L},     // not E1, not M2
    {kNo, kNo, kAny, kYes, R, R},     // not M1, not E1, M2
    {kNo, kYes, kAny, kYes, L, R},    // M1, not E1, M2
};
constexpr Rule kBothPumpsRightTransfer[] = {
    {kAny, kYes, kYes, kAny, L, X2},  // M1, E2
    {kAny, kNo, kYes, kAny, X2, X2},  // not M1, E2
    {kAny, kAny, kNo, kNo, L, L},     // not M2, not E2
    {kAny, kNo, kNo, kYes, R, R},     // not M1, M2, not E2
    {kAny, kYes, kNo, kYes, L, R},    // M1, M2, not E2
};
constexpr Rule kLeftPumpLeftTransfer[] = {
    {kYes, kAny, kAny, kAny, X1, X1},
    {kAny, kAny, kAny, kAny, L, L},
};
constexpr Rule kRightPumpRightTransfer[] = {
    {kAny, kAny, kYes, kAny, X2, X2},
    {kAny, kAny, kAny, kAny, R, R},
};
constexpr Rule kLeftPumpOnly[] = {{kAny, kAny, kAny, kAny, L, L}};
constexpr Rule kRightPumpOnly[] = {{kAny, kAny, kAny, kAny, R, R}};
constexpr Rule kNoPump[] = {{kAny, kAny, kAny, kAny, kTankNone, kTankNone}};

template <std::size_t N>
constexpr Combination row(int32_t pump_left, int32_t pump_right, Need transfer_left,
                          Need transfer_right, const Rule (&rules)[N]) {
  return {pump_left, pump_right, transfer_left, transfer_right, rules, static_cast<int>(N)};
}

// Switch combinations not listed (one pump 1 on with the other side's
// transfer on) send nothing.
constexpr Combination kCombinations[] = {
    row(1, 1, kYes, kYes, kBothPumpsBothTransfers),
    row(1, 1, kNo, kNo, kBothPumpsNoTransfer),
    row(1, 1, kYes, kNo, kBothPumpsLeftTransfer),
    row(1, 1, kNo, kYes, kBothPumpsRightTransfer),
    row(1, 0, kYes, kNo, kLeftPumpLeftTransfer),
    row(0, 1, kNo, kYes, kRightPumpRightTransfer),
    row(1, 0, kNo, kNo, kLeftPumpOnly),
    row(0, 1, kNo, kNo, kRightPumpOnly),
    row(0, 0, kAny, kAny, kNoPump),
};

// Every row ends in a rule that always holds, or its rules together cover
// every combination of conditions; checked here over all sixteen.
constexpr bool matches(Need need, bool condition) {
  return need == kAny || (need == kYes) == condition;
}
constexpr bool rule_holds(const Rule& rule, bool e1, bool m1, bool e2, bool m2) {
  return matches(rule.e1, e1) && matches(rule.m1, m1) && matches(rule.e2, e2) &&
         matches(rule.m2, m2);
}
constexpr const Rule* first_rule(const Combination& c, bool e1, bool m1, bool e2, bool m2) {
  for (int i = 0; i < c.rule_count; ++i) {
    if (rule_holds(c.rules[i], e1, m1, e2, m2)) return &c.rules[i];
  }
  return nullptr;
}
constexpr bool every_row_decides() {
  for (const Combination& c : kCombinations) {
    for (int bits = 0; bits < 16; ++bits) {
      if (first_rule(c, bits & 1, bits & 2, bits & 4, bits & 8) == nullptr) return false;
    }
  }
  return true;
}
static_assert(every_row_decides());

bool switch_matches(Need need, int32_t position) {
  return need == kAny || (need == kYes ? position == 1 : position == 0);
}

const Combination* find_combination() {
  for (const Combination& c : kCombinations) {
    if (c.pump_left == boost_pump_1_on_left && c.pump_right == boost_pump_1_on_right &&
        switch_matches(c.transfer_left, transfer_on_left) &&
        switch_matches(c.transfer_right, transfer_on_right)) {
      return &c;
    }
  }
  return nullptr;
}

}  // namespace

void select_crossfeed_tanks(const Selectors& s) {
  const Combination* combination = find_combination();
  if (combination == nullptr) return;
  const Rule* rule =
      first_rule(*combination, holds_fuel(ext_tank_level_left), above_40(main_tank_left_var),
                 holds_fuel(ext_tank_level_right), above_40(main_tank_right_var));
  if (rule == nullptr) return;  // not reached: every row decides
  if (s.code[0] != rule->t1) select_tank(kEngine1Events, rule->t1);
  if (s.code[1] != rule->t2) select_tank(kEngine2Events, rule->t2);
}

}  // namespace vintra::fuel_panel
