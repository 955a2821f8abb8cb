// Feeds arbitrary text to the panel configuration reader: it either reads a
// configuration or says what is wrong, never more.
#include <cstdint>
#include <sstream>
#include <string>

#include "host/panel/panel_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  panelhost::PanelConfig config;
  std::string error;
  if (!panelhost::parse_panel_config(in, config, error) && error.empty()) __builtin_trap();
  return 0;
}
