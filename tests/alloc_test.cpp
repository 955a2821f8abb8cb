// A panel tick allocates nothing on the heap, in the host, in the modules or
// in the streamed trace: this test binary replaces the global allocation
// functions with counting ones (the modules' allocations reach them too) and
// runs ticks on a panel holding every gauge. Memory stays flat over a long
// run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>
#include <streambuf>

#include "counting_allocator.h"
#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_host.h"
#include "host/script/trace.h"
#include "sounds/wave_writer.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::allocations_during;
using paneltest::g_allocations;
using paneltest::g_counting;

// Discards what is written to it, counting the bytes and lines, without
// allocating.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t bytes = 0;
  std::size_t lines = 0;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) count(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) count(text[i]);
    return n;
  }

 private:
  void count(char c) {
    ++bytes;
    lines += c == '\n';
  }
};

// The full panel worked the way a long session works it, with the trace
// streaming: readouts winding up and down and engines starting and stopping
// every tick, a click with its click sound and a click with its key event
// every tick, the annunciator's lamp test now and then, and master warning
// raised with its tone starting and stopping as token 604 advances and
// stalls.
class BusyPanel {
 public:
  BusyPanel()
      : root_(make_root()),
        host_({.modules_dir = PANEL_MODULES_DIR, .root_dir = root_}),
        trace_stream_(&trace_bytes_),
        trace_(host_, trace_stream_) {
    for (std::string_view module : kModuleNames) {
      for (panel::GaugeHeader* gauge : host_.load_module(module).gauges()) {
        host_.place(std::string(module) + "!" + gauge->name);
      }
    }
    const uint32_t tokens[] = {708, 131, 166, 401, 440, 78, 80, 136};
    for (uint32_t token : tokens) host_.sim().set_float(token, 1);
    host_.sim().set_float(769, 1);     // panel power
    host_.sim().set_float(148, 5000);  // OIL LO PRESS LH: master warning
    host_.sim().set_calculator("(A:Total Weight,kg)", 4000);
    annunciator_ = host_.find_gauge("Vintra annunciator");
    speed_card_ = host_.find_gauge("Speed Card");
    run(200);  // past the annunciator's start-up hold, every sound heard once
  }
  ~BusyPanel() { std::filesystem::remove_all(root_); }

  static std::string make_root() {
    const std::string root = ::testing::TempDir() + "/busy_panel_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(root);
    std::filesystem::copy(PANEL_SOURCE_DIR "/tests/root", root,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    sounds::write_file(root + "/Sound/1000Hz.wav",
                       sounds::pcm_wave({}, sounds::tone_samples(22050, 1.0, 1000)));
    return root;
  }

  void run(int ticks) {
    for (int n = 0; n < ticks; ++n, ++i_) {
      host_.sim().set_float(700, static_cast<double>((i_ * 37) % 2300));
      host_.sim().set_float(708, static_cast<double>((i_ * 53) % 450));
      host_.sim().set_float(131, i_ % 3 == 0);
      host_.sim().set_float(401, i_ % 5 == 0);
      host_.sim().set_float(5, i_ % 7 == 0 ? 59 : 0);  // the speed card reads the weight
      host_.sim().set_calculator("(A:Total Weight,kg)", 3500 + static_cast<double>(i_ % 900));
      // The tone plays while 604 advances and stops while it stalls.
      if (i_ % 40 < 20) host_.sim().set_float(604, static_cast<double>(i_));
      host_.click(*annunciator_, 20, 30);                     // DIM/BRT with its click
      if (i_ % 500 == 0) host_.click(*annunciator_, 78, 30);  // TEST
      host_.click(*speed_card_, 220, 10);                     // the close box's key event
      host_.tick();
    }
  }

  Host& host() { return host_; }
  const CountingBuffer& trace_bytes() const { return trace_bytes_; }

 private:
  std::string root_;
  Host host_;
  CountingBuffer trace_bytes_;
  std::ostream trace_stream_;
  TraceWriter trace_;
  PlacedGauge* annunciator_ = nullptr;
  PlacedGauge* speed_card_ = nullptr;
  uint64_t i_ = 0;
};

TEST(NoAllocation, ATickOfAFullBusyPanelAllocatesNothingOverAHundredThousandTicks) {
#if defined(PANEL_SANITIZED)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
  BusyPanel panel;
  Host& host = panel.host();
  ASSERT_EQ(host.gauges().size(), 35u);

  // The counter sees allocations.
  g_counting = true;
  ::operator delete(::operator new(1));  // a call the compiler may not leave out
  g_counting = false;
  ASSERT_EQ(g_allocations.exchange(0), 1);

  const std::size_t sounds = host.sounds().size();
  const std::size_t tones = host.tones().size();
  const std::size_t keys = host.sim().keys().size();
  g_counting = true;
  panel.run(100000);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);

  // It was busy, the logs went round many times, and every record reached
  // the trace as it happened.
  EXPECT_GE(host.sounds().size() - sounds, 100000u);
  EXPECT_GT(host.sounds().first(), sounds);
  EXPECT_GE(host.tones().size() - tones, 4000u);
  EXPECT_GE(host.sim().keys().size() - keys, 100000u);
  EXPECT_EQ(panel.trace_bytes().lines, host.sequence().size());
}

// Resident memory of this process, bytes.
long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Memory stays flat however long the panel runs: after the first 100,000
// ticks the logs are full, and the next 900,000 add nothing.
TEST(BoundedMemory, AMillionTicksOfABusyPanelTakeNoMoreMemoryThanAHundredThousand) {
#if defined(PANEL_SANITIZED)
  GTEST_SKIP() << "the sanitizers keep freed memory and bring their own allocator";
#endif
  BusyPanel panel;
  panel.run(100000);
  const long after_100k = resident_bytes();
  panel.run(900000);
  const long after_1m = resident_bytes();
  EXPECT_LT(after_1m - after_100k, 1l << 20) << after_100k << " then " << after_1m << " bytes";
  EXPECT_GE(panel.host().sounds().size(), 1000000u);
}

}  // namespace

// The annunciator's busy paths: every light evaluating, master warning and
// caution raised, the door logic with its slew query, the flap drive through
// the aircraft model, the stall lamp lit; the first effects of the drive's key
// events on tokens nobody had set included.
TEST(NoAllocation, AnnunciatorDoorAndFlapDriveAllocateNothing) {
#if defined(PANEL_SANITIZED)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
  Host host(paneltest::real_modules());
  host.place("Vintra annunciator");
  host.place("Vintra stall");
  host.place("Vintra XML sounds");
  host.sim().set_calculator("(A:IS SLEW ACTIVE,bool)", 0);
  host.sim().set_float(329, 16000);
  host.sim().set_float(61, 200);
  host.sim().set_float(1, 1);
  host.sim().set_float(67, 1);
  host.sim().set_float(868, 0);
  host.tick(90);

  g_counting = true;
  host.sim().set_float(868, 1);
  host.tick(100);
  host.sim().set_float(868, 0);
  host.tick(100);
  g_counting = false;
  EXPECT_EQ(g_allocations.exchange(0), 0);
  EXPECT_GT(host.sim().keys().size(), 100u);
}
