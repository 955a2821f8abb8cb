// Shared by the test suites: hosts on the real modules or the test fixture,
// and short ways to read what the gauges did.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sim_ids.h"
#include "host/panel/panel_host.h"

namespace paneltest {

inline panelhost::HostOptions real_modules(std::string root = PANEL_SOURCE_DIR "/tests/root") {
  return {.modules_dir = PANEL_MODULES_DIR, .root_dir = std::move(root)};
}

inline panelhost::HostOptions fixture_modules() {
  return {.modules_dir = PANEL_FIXTURE_DIR, .root_dir = PANEL_SOURCE_DIR "/tests/root"};
}

// Powered means exactly 1.0 on this token.
inline constexpr uint32_t kPanelPower = sim::tok::panel_power;

// from, from + by, ... while not past `to` (by `slack` at most: for steps
// that do not land on `to` exactly).
inline std::vector<double> steps(double from, double to, double by, double slack = 0) {
  std::vector<double> out;
  for (double v = from; by > 0 ? v <= to + slack : v >= to - slack; v += by) out.push_back(v);
  return out;
}

inline std::vector<double> concat(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The simulator temperature (°R) that the ITT gauge converts to `celsius` or
// to the nearest value above it, so that comparisons at exactly `celsius`
// hold.
inline double rankine(double celsius) {
  double v = (celsius + 273.15) / 0.5555556;
  while (v * 0.5555556 - 273.15 < celsius) v = std::nextafter(v, 1e300);
  return v;
}

struct Key {
  uint32_t event;
  int32_t value;
  bool operator==(const Key&) const = default;
};

// The key events logged from `from` on, optionally only those with ids in
// [low, high].
inline std::vector<Key> keys_since(const panelhost::Host& host, std::size_t from, uint32_t low = 0,
                                   uint32_t high = UINT32_MAX) {
  std::vector<Key> out;
  const auto& keys = const_cast<panelhost::Host&>(host).sim().keys();
  for (std::size_t i = from; i < keys.size(); ++i) {
    if (keys[i].event >= low && keys[i].event <= high)
      out.push_back({keys[i].event, keys[i].value});
  }
  return out;
}

}  // namespace paneltest

#include <ostream>

namespace paneltest {
inline std::ostream& operator<<(std::ostream& out, const Key& key) {
  return out << "{" << key.event << ", " << key.value << "}";
}
}  // namespace paneltest
