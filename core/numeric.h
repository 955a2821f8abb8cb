// Conversions from the simulator's 64-bit floats to the integer widths the
// gauges keep. They truncate towards zero like a plain cast, but a NaN gives
// 0 and a value beyond the target's range gives its nearest end, so no
// conversion is ever undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace panel {

template <typename Int>
constexpr Int saturating_truncate(double value) {
  static_assert(std::numeric_limits<Int>::is_integer);
  if (value != value) return 0;  // NaN
  constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::lowest());
  constexpr double highest = static_cast<double>(std::numeric_limits<Int>::max());
  if (value <= lowest) return std::numeric_limits<Int>::lowest();
  if (value >= highest) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// The value a key event carries: truncated towards zero into 32 bits.
constexpr int32_t key_value(double value) { return saturating_truncate<int32_t>(value); }

}  // namespace panel
