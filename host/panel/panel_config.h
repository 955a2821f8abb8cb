// Panel configuration files in the simulator's familiar layout:
//
//   [Window Titles]
//   Window00=Engine instruments
//
//   [Window00]
//   ident=10003
//   gauge00=Vintra_V2!Vintra L-RPM, 20, 20, 57
//
// A gauge line names MODULE!GAUGE, its position in the window and optionally
// its width and height. Lines starting with // or ; are comments.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"

namespace panelhost {

struct PanelGaugeEntry {
  std::string module;
  std::string gauge;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int line = 0;
};

struct PanelWindow {
  std::string section;  // "Window00"
  std::string title;
  int ident = -1;
  std::vector<PanelGaugeEntry> gauges;
};

struct PanelConfig {
  std::vector<PanelWindow> windows;
};

// False with a message naming the line on a malformed file.
bool parse_panel_config(std::istream& in, PanelConfig& config, std::string& error);

// Places every gauge of every window in file order. Throws HostError.
void place_panel(Host& host, const PanelConfig& config);

}  // namespace panelhost
