// The flight's share of a panel tick: one JsbsimFlight::advance, which sets
// the controls and forces, steps JSBSim three frames over its socket and
// reads the airframe back. Goal: under 1 ms a tick. The aircraft stands on
// the runway with the attitude hold on (JSBSim's own work is microseconds a
// frame either way; the socket's round trips are the cost). Reports the mean
// and the 99th percentile of single ticks.
//
//   flight_bench [--benchmark_min_time=5]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "host/sim/flight/flight.h"
#include "host/sim/model/aircraft_model.h"
#include "host/sim/sim_state.h"

namespace {

const char* jsbsim() {
  for (const char* candidate : {"/opt/jsbsim/JSBSim", "/usr/games/JSBSim"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return nullptr;
}

void BM_FlightTick(benchmark::State& state) {
  if (jsbsim() == nullptr) {
    state.SkipWithError("JSBSim is not installed");
    return;
  }
  panelhost::SimState sim;
  panelhost::AircraftModel model;
  model.prepare(sim);
  panelhost::JsbsimFlight flight(jsbsim(), PANEL_AIRCRAFT_DIR);
  if (!flight.ok()) {
    state.SkipWithError(flight.why().c_str());
    return;
  }
  flight.hold_attitude(5, 0);
  std::vector<double> ticks;
  ticks.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    model.advance(sim);
    flight.advance(sim, model);
    ticks.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  if (!flight.flying()) state.SkipWithError(flight.why().c_str());
  std::sort(ticks.begin(), ticks.end());
  if (!ticks.empty()) {
    state.counters["p99_us"] = ticks[ticks.size() * 99 / 100];
    state.counters["max_us"] = ticks.back();
  }
}
BENCHMARK(BM_FlightTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
