/*
 * Stores token values as raw 64-bit fields with a type beside them, expression values by their
 * text, and a small fixed set of travels that move tokens tick by tick. Token writes go through
 * slot_for, which picks the flat table or the map by token number and marks the token as set.
 * Travels use the same number() and set_float() as other callers, so readers see a moving token
 * like any other.
 */
#include "host/sim/sim_state.h"

#include <algorithm>
#include <cstring>

namespace panelhost {

// The flat table gets its full size here and is not resized again in this class, which keeps the
// pointers from bound_slot() valid.
SimState::SimState() {
  flat_tokens_.resize(kFlatTokens);
  flat_set_.resize(kFlatTokens);
  tokens_.reserve(64);
}

// For writing only: it marks a flat token as set, or creates the map entry whose presence means
// the same.
TokenSlot& SimState::slot_for(uint32_t token) {
  if (token >= kFlatTokens) return tokens_[token];
  flat_set_[token] = true;
  return flat_tokens_[token];
}

bool SimState::has_token(uint32_t token) const {
  return token < kFlatTokens ? flat_set_[token] : tokens_.count(token) != 0;
}

void SimState::set_float(uint32_t token, double value) {
  TokenSlot slot;
  std::memcpy(&slot.bits, &value, sizeof value);
  slot.type = TokenType::Float64;
  slot_for(token) = slot;
}

// Copying through an unsigned value keeps the upper four bytes zero: -1 is stored as
// 0x00000000FFFFFFFF, where a direct conversion would fill all eight bytes.
void SimState::set_int32(uint32_t token, int32_t value) {
  TokenSlot slot;
  uint32_t low;
  std::memcpy(&low, &value, sizeof low);
  slot.bits = low;  // first four bytes on this little-endian target; the rest zero
  slot.type = TokenType::Int32;
  slot_for(token) = slot;
}

TokenSlot SimState::numbered_token(uint32_t token) const {
  auto it = tokens_.find(token);
  return it == tokens_.end() ? TokenSlot{} : it->second;
}

double SimState::number(uint32_t token) const {
  const TokenSlot slot = this->token(token);
  return slot.type == TokenType::Int32 ? slot_int32(slot) : slot_float(slot);
}

void SimState::set_calculator(std::string_view expression, double value) {
  // An expression set before keeps its entry, so changing its value does not
  // allocate.
  if (auto it = calculator_.find(expression); it != calculator_.end()) {
    it->second = value;
  } else {
    calculator_.emplace(std::string(expression), value);
  }
}

// The token's own travel wins over a free slot met earlier in the pass, so a token does not get
// two travels. When other tokens hold all the slots, nothing starts.
void SimState::start_travel(uint32_t token, double target, double rate) {
  Travel* slot = nullptr;
  for (Travel& travel : travels_) {
    if (travel.token == token) {
      slot = &travel;
      break;
    }
    if (travel.token == 0 && slot == nullptr) slot = &travel;
  }
  // Written as !(rate > 0) so that a NaN rate is refused along with zero and negative ones.
  if (slot == nullptr || !(rate > 0)) return;
  // The token gets its entry now, so that moving it later does not allocate.
  if (!has_token(token)) set_float(token, 0);
  *slot = Travel{.token = token, .target = target, .rate = rate};
}

void SimState::advance_travels() {
  for (Travel& travel : travels_) {
    if (travel.token == 0) continue;
    const double now = number(travel.token);
    // The clamp stops the token on the target: from 0.9 towards 1 at a rate of 0.25 it gets 1, not
    // 1.15.
    const double next = now < travel.target ? std::min(now + travel.rate, travel.target)
                                            : std::max(now - travel.rate, travel.target);
    set_float(travel.token, next);
    // The clamp makes the equality exact. next != next holds only for NaN, so a token that reads
    // NaN gives its slot back instead of travelling for ever.
    if (next == travel.target || next != next) travel = Travel{};
  }
}

bool SimState::travelling(uint32_t token) const {
  for (const Travel& travel : travels_) {
    // Free slots carry token 0, which must not count as a match.
    if (token != 0 && travel.token == token) return true;
  }
  return false;
}

const std::pair<const std::string, double>* SimState::calculator_entry(
    std::string_view expression) const {
  auto it = calculator_.find(expression);
  // Map nodes do not move when others are added, so the pointer stays good.
  return it == calculator_.end() ? nullptr : &*it;
}

double SimState::calculator(std::string_view expression) const {
  auto it = calculator_.find(expression);
  return it == calculator_.end() ? 0.0 : it->second;
}

double slot_float(const TokenSlot& slot) {
  double value;
  std::memcpy(&value, &slot.bits, sizeof value);
  return value;
}

int32_t slot_int32(const TokenSlot& slot) {
  int32_t value;
  std::memcpy(&value, &slot.bits, sizeof value);
  return value;
}

}  // namespace panelhost
