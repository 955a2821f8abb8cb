// A panel tick allocates nothing on the heap, in the host or in the modules:
// this test binary replaces the global allocation functions with counting
// ones (the modules' allocations reach them too) and runs ticks on a panel
// holding every gauge.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_host.h"
#include "support.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* counted(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace panelhost;

TEST(NoAllocation, ATickOfAFullPanelAllocatesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#endif
  Host host(paneltest::real_modules());
  for (std::string_view module : kModuleNames) {
    for (panel::GaugeHeader* gauge : host.load_module(module).gauges()) {
      host.place(std::string(module) + "!" + gauge->name);
    }
  }
  ASSERT_EQ(host.gauges().size(), 35u);
  const uint32_t tokens[] = {700, 708, 131, 166, 401, 440, 769, 78, 80, 136};
  for (uint32_t token : tokens) host.sim().set_float(token, 1);
  host.tick(5);

  // The counter sees allocations.
  g_counting = true;
  delete new int(1);
  g_counting = false;
  ASSERT_EQ(g_allocations.exchange(0), 1);

  g_counting = true;
  for (int i = 0; i < 200; ++i) {
    // Readouts winding up and down, engines starting and stopping.
    host.sim().set_float(700, (i * 37) % 2300);
    host.sim().set_float(708, (i * 53) % 450);
    host.sim().set_float(131, i % 3 == 0);
    host.sim().set_float(401, i % 5 == 0);
    host.tick();
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace

// The annunciator's busy paths: every light evaluating, master warning and
// caution raised, the door logic with its slew query, the flap drive through
// the aircraft model, the stall lamp lit; the first effects of the drive's key
// events on tokens nobody had set included.
TEST(NoAllocation, AnnunciatorDoorAndFlapDriveAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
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
