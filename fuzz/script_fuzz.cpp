// Feeds arbitrary text to the scenario script reader, which reads and checks
// every line into a typed command before any line runs: the script is either
// accepted or refused with a message, never more. Nothing is run, so no file
// is written.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<panelhost::ScriptCommand> commands;
  std::string error;
  if (!panelhost::parse_script(in, commands, error) && error.empty()) __builtin_trap();
  return 0;
}
