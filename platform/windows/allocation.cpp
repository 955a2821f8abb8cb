// The allocation calls of the gauge files, on the C runtime's heap. The
// modules are built without exceptions; the C++ runtime's own allocation
// calls would bring its exception machinery along anyway (its nothrow new
// catches the throwing one's failure), and with it an emergency buffer and a
// lock that it takes at every load of the module and that no unload gives
// back. A failed allocation returns null, which every caller checks.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// The C++ runtime's exception personality routine, for the few runtime
// functions that carry unwinding tables (the number formatting behind
// std::to_chars). The real routine brings the runtime's exception machinery
// along, with the buffer and lock above. Nothing in a gauge file throws, and
// the runtime functions it calls throw nothing; should an exception ever
// reach one of its frames, unwinding stops there and the program ends, as it
// does at a noexcept function.
#include <unwind.h>

extern "C" _Unwind_Reason_Code __gxx_personality_v0(int, _Unwind_Action, _Unwind_Exception_Class,
                                                    _Unwind_Exception*, _Unwind_Context*) {
  return _URC_FATAL_PHASE1_ERROR;
}
