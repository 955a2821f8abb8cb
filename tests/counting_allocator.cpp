/*
 * Replaces the program's global new and delete with malloc and free. The forms of new meet in one
 * function, which adds to a shared total while counting is on.
 */
#include "counting_allocator.h"

#include <cstdlib>
#include <new>

namespace paneltest {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

}  // namespace paneltest

namespace {

void* counted(std::size_t size) {
  if (paneltest::g_counting.load(std::memory_order_relaxed)) paneltest::g_allocations.fetch_add(1);
  // Zero bytes are asked for as one, so that a null result can only mean failure.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
// This form promises not to throw, so a failed allocation comes back as null.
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
