// The host's own simulator state: typed token variables, calculator
// expressions with their values, and the log of key events the gauges sent.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/sim/record_log.h"

namespace panelhost {

// How a token delivers its value in the record's value field.
enum class TokenType : uint32_t {
  Float64 = 1,  // a 64-bit float
  Int32 = 2,    // a 32-bit integer in the first four bytes, the rest zero
};

struct TokenSlot {
  uint64_t bits = 0;  // the value field exactly as a record receives it
  TokenType type = TokenType::Float64;
};

enum class KeyVia : uint8_t { Trigger, Post };

struct KeyEventRecord {
  uint32_t event;
  int32_t value;
  KeyVia via;
  int gauge;  // index of the placed gauge that sent it, -1 when none
  uint64_t tick;
};

class SimState {
 public:
  SimState();

  void set_float(uint32_t token, double value);
  void set_int32(uint32_t token, int32_t value);
  // The value field a record of this token receives; zero for unknown tokens.
  TokenSlot token(uint32_t token) const {
    return token < kFlatTokens ? flat_tokens_[token] : numbered_token(token);
  }
  // Where the value field of a token numbered below kFlatTokens is kept, for
  // as long as this state lives, so that a record can be bound to it once;
  // null for the others.
  const TokenSlot* bound_slot(uint32_t token) const {
    return token < kFlatTokens ? &flat_tokens_[token] : nullptr;
  }
  // The token read as a number: the float, or the integer of an Int32 token.
  double number(uint32_t token) const;
  bool has_token(uint32_t token) const;

  void set_calculator(std::string_view expression, double value);
  // What the expression evaluates to; 0 for expressions nobody set.
  double calculator(std::string_view expression) const;
  // The entry of an expression somebody set, or null; it stays where it is
  // (with its value updated) for as long as this state lives.
  const std::pair<const std::string, double>* calculator_entry(std::string_view expression) const;
  std::size_t calculator_count() const { return calculator_.size(); }

  // A token on its way to a target at a fixed rate per tick, as a flap
  // surface follows its handle. A new travel of a token replaces its old one;
  // a travel ends when the token reaches its target.
  void start_travel(uint32_t token, double target, double rate);
  // One tick of every travel under way.
  void advance_travels();
  bool travelling(uint32_t token) const;

  // The newest kKeysKept key events are kept, numbered from the first sent.
  static constexpr std::size_t kKeysKept = 1 << 14;
  void record_key(const KeyEventRecord& record) { keys_.push_back(record); }
  const RecordLog<KeyEventRecord>& keys() const { return keys_; }

 private:
  // Tokens numbered below kFlatTokens (every token the gauges read) sit in
  // a table indexed by number, since each element refresh reads one; others
  // a script sets go in the map.
  static constexpr uint32_t kFlatTokens = 4096;
  TokenSlot numbered_token(uint32_t token) const;
  // The slots alone, four to a cache line; whether a token was ever set is
  // asked rarely and kept apart.
  std::vector<TokenSlot> flat_tokens_;
  std::vector<bool> flat_set_;
  std::unordered_map<uint32_t, TokenSlot> tokens_;
  TokenSlot& slot_for(uint32_t token);
  std::map<std::string, double, std::less<>> calculator_;
  struct Travel {
    uint32_t token = 0;  // 0 = free
    double target = 0;
    double rate = 0;
  };
  std::array<Travel, 8> travels_{};
  RecordLog<KeyEventRecord> keys_{kKeysKept};
};

double slot_float(const TokenSlot& slot);
int32_t slot_int32(const TokenSlot& slot);

}  // namespace panelhost
