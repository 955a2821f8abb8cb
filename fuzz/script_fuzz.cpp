// Feeds arbitrary text to the scenario script reader and its check, which
// runs before any line does: the script is either accepted or refused with a
// message, never more. Nothing is run, so no file is written.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static panelhost::Host host(panelhost::HostOptions{.modules_dir = "/nonexistent"});
  static std::ostringstream trace;
  static std::ostringstream errors;
  static panelhost::ScriptRunner runner(host, trace, errors);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<panelhost::ScriptLine> lines;
  std::string error;
  if (panelhost::split_script(in, lines, error)) runner.check(lines, error);
  return 0;
}
