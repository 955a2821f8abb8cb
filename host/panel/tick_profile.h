// Where a tick's time goes, gauge by gauge, for the people who maintain the
// gauges: `panelhost profile` runs ticks timed part by part (Host::tick_timed)
// and prints each gauge's cost per tick and the host's own share.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"

namespace panelhost {

// One part of the tick over the profiled ticks, nanoseconds per tick.
struct PartCost {
  std::string name;
  uint64_t median = 0;
  uint64_t p99 = 0;
  double mean = 0;
  double share = 0;  // of the measured tick's mean, 0 to 1
};

struct TickProfile {
  uint64_t ticks = 0;
  std::vector<PartCost> gauges;  // costliest first
  PartCost host;                 // the aircraft model and the sound device
  PartCost tick;                 // the whole tick, measured around it
  double parts_mean = 0;         // the gauges' and the host's means together
  // The median over the ticks of the parts' sum over the measured tick, 0 to
  // 1: what the parts leave out is the call into the tick and the clock.
  double parts_covered = 0;
};

// Runs `ticks` ticks (at least 1) of the host's panel, as it stands, timed.
TickProfile profile_ticks(Host& host, uint64_t ticks);
void print_profile(std::ostream& out, const TickProfile& profile);

}  // namespace panelhost
