// The main of the test suites on Windows. GoogleTest's thread-safe mode on
// Windows starts a watcher thread the first time a test touches one of its
// thread-local values (a SCOPED_TRACE, an assertion's result reporter,
// gmock's implicit sequence), to clean up after the test thread. A test
// often ends a moment later; if the process exits while that thread is
// still starting up, wine kills it before its thread block is set up and the
// whole process dies with SIGSEGV, after the test passed (about one run in
// a hundred at -j15, more under load). So before exiting, main waits until
// every other thread of the process has finished its start-up, which each
// thread reports through the executable's thread-attach callback; a thread
// that has started may then be ended safely.
#include <gtest/gtest.h>
// windows.h first: tlhelp32.h builds on it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <atomic>

namespace {

std::atomic<long> g_threads_started{0};

void NTAPI thread_started(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) g_threads_started.fetch_add(1);
}

// Threads of this process other than the calling one.
long other_threads() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  long count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
        entry.th32ThreadID != GetCurrentThreadId()) {
      ++count;
    }
  }
  CloseHandle(snapshot);
  return count;
}

}  // namespace

// Run by the loader in every new thread once it is set up.
extern "C" __attribute__((section(".CRT$XLP"), used))
const PIMAGE_TLS_CALLBACK panel_test_thread_started = thread_started;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  // Bounded, so that a thread created without the callback cannot hang the
  // suite: two seconds, far beyond a thread's start-up.
  for (int waited = 0; waited < 2000 && g_threads_started.load() < other_threads(); ++waited) {
    Sleep(1);
  }
  return status;
}
