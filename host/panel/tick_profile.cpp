/*
 * Runs the host's ticks under a clock and reduces the times to a cost table. Each tick is timed
 * from outside while the host reports its own share and the gauges' shares, and each of these
 * series goes into a Spread. The medians, means and shares are worked out after the last tick,
 * then printed by a separate function.
 */
#include "host/panel/tick_profile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace panelhost {
namespace {

// The times of one part: a count for every nanosecond up to kExact, the
// rare longer ones kept as they are, so that memory does not grow with the
// number of ticks.
class Spread {
 public:
  static constexpr uint64_t kExact = 1 << 15;

  Spread() : counts_(kExact, 0) {}

  void add(uint64_t ns) {
    ++n_;
    sum_ += static_cast<double>(ns);
    if (ns < kExact) {
      ++counts_[ns];
    } else {
      long_ones_.push_back(ns);
    }
  }

  // The smallest time that `fraction` of the ticks did not exceed.
  uint64_t quantile(double fraction) {
    // A zero-based rank, so at least one time must have been added. With 100 times, 0.5 gives rank
    // 49, the 50th smallest, and 0.99 gives rank 98, the 99th.
    const auto rank = static_cast<uint64_t>(fraction * static_cast<double>(n_ - 1));
    uint64_t seen = 0;
    for (uint64_t ns = 0; ns < kExact; ++ns) {
      seen += counts_[ns];
      if (seen > rank) return ns;
    }
    // The rank lies beyond all `seen` short times, so the rest of it indexes the sorted long ones:
    // with 90 short times, rank 98 is long_ones_[8].
    std::sort(long_ones_.begin(), long_ones_.end());
    return long_ones_[rank - seen];
  }

  PartCost cost(std::string name) {
    return {.name = std::move(name),
            .median = quantile(0.5),
            .p99 = quantile(0.99),
            .mean = sum_ / static_cast<double>(n_)};
  }

 private:
  std::vector<uint32_t> counts_;
  std::vector<uint64_t> long_ones_;
  uint64_t n_ = 0;
  double sum_ = 0;
};

}  // namespace

TickProfile profile_ticks(Host& host, uint64_t ticks) {
  // At least one tick, since Spread::cost divides by the count and quantile subtracts 1 from it.
  ticks = std::max<uint64_t>(ticks, 1);
  const std::size_t count = host.gauges().size();
  std::vector<Spread> gauges(count);
  Spread own, whole;
  Spread covered;  // per mille of each tick
  TickTimes times;
  for (uint64_t n = 0; n < ticks; ++n) {
    const auto start = std::chrono::steady_clock::now();
    host.tick_timed(times);
    const auto end = std::chrono::steady_clock::now();
    const auto measured = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
    whole.add(measured);
    own.add(times.host);
    uint64_t parts = times.host;
    for (std::size_t g = 0; g < count; ++g) {
      gauges[g].add(times.gauges[g]);
      parts += times.gauges[g];
    }
    // Whole per mille suit Spread's integer counters: parts of 950 ns in a tick of 1000 ns add
    // 950, which becomes 0.95 below. A tick the clock saw as 0 ns counts as fully covered.
    covered.add(measured > 0 ? parts * 1000 / measured : 1000);
  }

  TickProfile profile;
  profile.ticks = ticks;
  profile.tick = whole.cost("tick, measured around it");
  profile.host = own.cost("host: aircraft model, sound device");
  // Also adds the part to parts_mean, so it runs once for each gauge and for the host, but not for
  // the whole tick. It needs profile.tick to be set already.
  auto share = [&](PartCost& part) {
    part.share = profile.tick.mean > 0 ? part.mean / profile.tick.mean : 0;
    profile.parts_mean += part.mean;
  };
  for (std::size_t g = 0; g < count; ++g) {
    profile.gauges.push_back(gauges[g].cost(host.gauges()[g]->name));
    share(profile.gauges.back());
  }
  share(profile.host);
  profile.tick.share = 1;
  profile.parts_covered = static_cast<double>(covered.quantile(0.5)) / 1000;
  // Sorted last, because the loop above pairs names with times by placed index; gauges of equal
  // mean keep that order.
  std::stable_sort(profile.gauges.begin(), profile.gauges.end(),
                   [](const PartCost& a, const PartCost& b) { return a.mean > b.mean; });
  return profile;
}

void print_profile(std::ostream& out, const TickProfile& profile) {
  char line[160];
  auto row = [&](const PartCost& part) {
    std::snprintf(line, sizeof line, "%-36s %9llu %9llu %11.1f %6.1f%%\n", part.name.c_str(),
                  static_cast<unsigned long long>(part.median),
                  static_cast<unsigned long long>(part.p99), part.mean, part.share * 100);
    out << line;
  };
  std::snprintf(line, sizeof line, "%llu ticks of %zu gauges, nanoseconds per tick\n",
                static_cast<unsigned long long>(profile.ticks), profile.gauges.size());
  out << line;
  std::snprintf(line, sizeof line, "%-36s %9s %9s %11s %7s\n", "PART", "MEDIAN", "P99", "MEAN",
                "SHARE");
  out << line;
  for (const PartCost& gauge : profile.gauges) row(gauge);
  row(profile.host);
  row(profile.tick);
  std::snprintf(line, sizeof line, "%-36s %9s %9s %11.1f %6.1f%%\n", "gauges and host together", "",
                "", profile.parts_mean,
                profile.tick.mean > 0 ? profile.parts_mean / profile.tick.mean * 100 : 0.0);
  out << line;
  // This is the median of per-tick ratios, while the row above divides means, so one very slow
  // tick can make the two differ.
  std::snprintf(line, sizeof line,
                "the parts of a tick cover %.1f%% of it, as measured around it (median)\n",
                profile.parts_covered * 100);
  out << line;
}

}  // namespace panelhost
