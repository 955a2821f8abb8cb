// Running part of a test in a child process: to drop privileges, to survive
// a call that would block for good, or to be killed on purpose.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace paneltest {

struct ChildResult {
  bool finished = false;  // false: still running at the deadline, then killed
  int exit_code = -1;     // the child's exit status, or -1 when it died by a signal
};

// Runs `body` in a forked child, which exits with its result, and waits up to
// `timeout` for it.
template <typename Body>
ChildResult run_in_child(Body body, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) _exit(body());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace paneltest
