// Counts the heap allocations a piece of work makes: the test program that
// links counting_allocator.cpp has its global operator new replaced by one
// that counts while counting is on.
#pragma once

#include <atomic>

namespace paneltest {

extern std::atomic<bool> g_counting;
extern std::atomic<long> g_allocations;

// The allocations `work` makes.
long allocations_during(auto&& work) {
  g_allocations = 0;
  g_counting = true;
  work();
  g_counting = false;
  return g_allocations.exchange(0);
}

}  // namespace paneltest
