// The spread of single ticks of the full panel over a long run: every tick
// of every gauge of the three modules timed on its own, with readouts, engine
// flags and the speed card's weight changing every tick. Prints the median,
// the 99th percentile and the longest tick, how many ticks took more than 20
// times the median, the heap allocations the ticks made, and the resident
// memory after 100,000 ticks and at the end.
//
//   tick_bench_spread MODULES_DIR [TICKS] [cpu] [nomodel]   (default 1,000,000 ticks)
//
// With `nomodel` the aircraft model is off, so that only the panel is timed.
// With `cpu` each tick is timed by the thread's own CPU clock instead of the
// wall clock: it stands still while the machine runs something else, so on a
// shared machine it shows the ticks' own spread without other programs' time
// slices. Reading it is a system call, which costs about a microsecond and
// disturbs the caches, so its median is not the tick's; `cpu_clock_ns` is the
// median of two readings back to back.
//
// It uses only the host's oldest interface (place, set, tick), so that
// bench/tick_bench_compare.sh can build it against an older tree and run both
// side by side.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#if __has_include("host/panel/panel_host.h")
#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_host.h"
#else
#include "host/gauge_catalog.h"
#include "host/panel_host.h"
#endif

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* counted(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// Read without the streams library, which allocates a buffer, so that it can
// be read between counted ticks.
long resident_kb() {
  char text[128] = {};
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  const std::size_t n = std::fread(text, 1, sizeof text - 1, statm);
  std::fclose(statm);
  text[n] = '\0';
  long pages = 0, resident = 0;
  if (std::sscanf(text, "%ld %ld", &pages, &resident) != 2) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long involuntary_switches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nivcsw;
}

int64_t thread_cpu_ns() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

void print_spread(const char* prefix, std::vector<uint32_t>& spans) {
  std::sort(spans.begin(), spans.end());
  const uint32_t median = spans[spans.size() / 2];
  const auto over = static_cast<long>(
      spans.end() - std::upper_bound(spans.begin(), spans.end(), uint64_t{median} * 20));
  std::printf("%smedian_ns %u\n", prefix, median);
  std::printf("%sp99_ns %u\n", prefix, spans[spans.size() * 99 / 100]);
  std::printf("%smax_ns %u\n", prefix, spans.back());
  std::printf("%sover_20x_median %ld\n", prefix, over);
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MODULES_DIR [TICKS] [cpu] [nomodel]\n", argv[0]);
    return 2;
  }
  const long ticks = argc > 2 ? std::atol(argv[2]) : 1000000;
  bool cpu_clock = false;
  bool model = true;
  for (int i = 3; i < argc; ++i) {
    cpu_clock = cpu_clock || std::string(argv[i]) == "cpu";
    model = model && std::string(argv[i]) != "nomodel";
  }
  if (ticks < 1000) {
    std::fprintf(stderr, "at least 1000 ticks\n");
    return 2;
  }
  panelhost::Host host({.modules_dir = argv[1], .root_dir = "."});
  for (std::string_view module : panelhost::kModuleNames) {
    for (panel::GaugeHeader* gauge : host.load_module(module).gauges()) {
      host.place(std::string(module) + "!" + gauge->name);
    }
  }
  host.set_model_enabled(model);
  host.sim().set_float(769, 1);  // panel power
  host.sim().set_calculator("(A:Total Weight,kg)", 4000);
  // The values of tick i, set before it; the tick alone is timed.
  auto set_values = [&](long i) {
    host.sim().set_float(700, static_cast<double>((i * 37) % 2300));
    host.sim().set_float(708, static_cast<double>((i * 53) % 450));
    host.sim().set_float(131, i % 3 == 0);
    host.sim().set_float(401, i % 5 == 0);
    host.sim().set_float(5, i % 7 == 0 ? 59 : 0);  // the speed card reads the weight
    host.sim().set_calculator("(A:Total Weight,kg)", 3500 + static_cast<double>(i % 900));
  };
  for (long i = 0; i < 1000; ++i) {  // past the start-up holds
    set_values(i);
    host.tick();
  }

  std::vector<uint32_t> spans(static_cast<std::size_t>(ticks));  // ns
  long rss_100k = 0;
  const long switches = involuntary_switches();
  g_counting = true;
  for (long i = 0; i < ticks; ++i) {
    int64_t ns = 0;
    set_values(1000 + i);
    if (cpu_clock) {
      const int64_t start = thread_cpu_ns();
      host.tick();
      ns = thread_cpu_ns() - start;
    } else {
      const auto start = std::chrono::steady_clock::now();
      host.tick();
      const auto end = std::chrono::steady_clock::now();
      ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    }
    spans[static_cast<std::size_t>(i)] =
        static_cast<uint32_t>(std::clamp<int64_t>(ns, 0, UINT32_MAX));
    if (i + 1 == 100000) rss_100k = resident_kb();
  }
  g_counting = false;
  const long allocations = g_allocations.load();
  const long rss_end = resident_kb();
  const long switched = involuntary_switches() - switches;

  std::printf("ticks %ld\n", ticks);
  print_spread(cpu_clock ? "cpu_" : "", spans);
  if (cpu_clock) {
    std::vector<uint32_t> readings(1001);
    for (uint32_t& reading : readings) {
      const int64_t start = thread_cpu_ns();
      reading = static_cast<uint32_t>(thread_cpu_ns() - start);
    }
    std::sort(readings.begin(), readings.end());
    std::printf("cpu_clock_ns %u\n", readings[readings.size() / 2]);
  }
  std::printf("involuntary_switches %ld\n", switched);
  std::printf("allocations %ld\n", allocations);
  std::printf("rss_100k_kb %ld\n", ticks >= 100000 ? rss_100k : 0);
  std::printf("rss_end_kb %ld\n", rss_end);
  return 0;
}
