// The driver of the two stored-file fuzz targets: the bytes become the
// gauge's stored file in a scratch main folder, the gauge is placed (it reads
// the file) and unloaded (it writes it). What it writes must be one "%f"
// number the gauge can hold, and reading that back must give the same text
// again. Each input runs in a child process, where the module is loaded and
// really unloaded, so that nothing of one input's module state reaches the
// next; a child that fails a check or trips a sanitizer fails the input.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/panel/panel_host.h"

namespace fuzzing {

struct StoredFileTarget {
  const char* gauge;
  const char* file;
  bool (*holdable)(double value);  // what the gauge may write back
};

inline std::string placed_and_unloaded(const StoredFileTarget& target) {
  panelhost::Host host(
      panelhost::HostOptions{.modules_dir = PANEL_MODULES_DIR, .root_dir = scratch_root()});
  host.place(target.gauge);
  host.unload();
  std::ifstream in(target.file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int check_stored_file(const StoredFileTarget& target, const uint8_t* data, size_t size) {
  if (chdir(scratch_root().c_str()) != 0) return 1;
  write_file(target.file, data, size);
  const std::string written = placed_and_unloaded(target);
  static const std::regex fixed("-?[0-9]+\\.[0-9]{6}");
  if (!std::regex_match(written, fixed)) return 2;
  if (!target.holdable(std::strtod(written.c_str(), nullptr))) return 3;
  if (placed_and_unloaded(target) != written) return 4;
  return 0;
}

inline int run_stored_file_input(const StoredFileTarget& target, const uint8_t* data, size_t size) {
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) _exit(check_stored_file(target, data, size));
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    __builtin_trap();
  }
  return 0;
}

}  // namespace fuzzing
