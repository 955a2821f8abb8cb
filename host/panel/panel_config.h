// Panel configuration files in the simulator's familiar layout:
//
//   [Window Titles]
//   Window00=Main panel
//
//   [Window00]
//   file=main_panel.png
//   size_mm=1024,768
//   ident=MAIN_PANEL
//   gauge00=Vintra_V2!Vintra L-RPM, 20, 20, 57
//
//   [Vcockpit01]
//   size_mm=512,512
//   pixel_size=512,512
//   texture=$VC01
//   gauge00=Vintra_V2!Vintra annunciator, 0, 0, 400
//
// A gauge line names MODULE!GAUGE, its position in the window and optionally
// its width and height; module and gauge names match in any case, as file
// names do on the simulator's platform. A window's `ident` is a number (the
// speed card's window is 10003) or a name. Positions are given in the
// window's `size_mm` units (a width and a height, or a width alone, the
// height then following the picture's proportions); where the window also
// has a size in pixels (its `file=` background picture, a PNG or BMP in the
// panel's folder or below it, named in any case, or a virtual-cockpit
// texture's `pixel_size`) they are scaled to it. A virtual-cockpit section
// is a window of its texture's size, named after the texture. Keys the host
// has no use for (position, visible, window_size_ratio, ...) are ignored,
// and so are other sections; a key it does not know, or a picture it cannot
// use, is a warning. Lines starting with // or ; are comments, and so is
// the rest of a line after them; a UTF-8 byte-order mark is skipped.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"

namespace panelhost {

// Positions and sizes in a window, after scaling, lie within this many
// pixels: larger than any real panel, small enough to draw.
inline constexpr int kMaxWindowPixels = 16384;

struct PanelGaugeEntry {
  std::string module;
  std::string gauge;
  int x = 0;  // pixels of the window
  int y = 0;
  int width = 0;   // 0: the gauge's picture size
  int height = 0;  // 0: the picture's proportions
  int line = 0;
};

struct PanelWindow {
  std::string section;  // "Window00", "Vcockpit01"
  std::string title;
  int ident = -1;          // a numeric ident
  std::string ident_name;  // a symbolic one, "MAIN_PANEL"
  bool virtual_cockpit = false;
  std::string texture;     // a virtual cockpit's texture, "$VC01"
  std::string background;  // path of the window's background picture, when it exists
  int width = 0;           // pixels: the background picture or pixel_size; 0 fits the gauges
  int height = 0;
  int line = 0;  // of the section header
  std::vector<PanelGaugeEntry> gauges;
};

struct PanelConfig {
  std::string file;  // the panel file, as given; empty for a stream
  std::vector<PanelWindow> windows;
  // What was read but ignored, "FILE:LINE: what" (a background picture that
  // is missing or unreadable, a key the host does not know), in file order;
  // the caller shows them, the panel is usable without.
  std::vector<std::string> warnings;
};

// False with a message on a malformed file: "FILE:LINE: what is wrong" when
// `file` names it (its folder is where background pictures are looked for),
// otherwise "line LINE: what is wrong".
bool parse_panel_config(std::istream& in, PanelConfig& config, std::string& error,
                        const std::string& file = "");
// Reads and parses a panel file; a file that cannot be read is an error too.
bool read_panel_config(const std::string& file, PanelConfig& config, std::string& error);

// Places every gauge of every window in file order. Throws HostError naming
// the file and line of a gauge that cannot be placed.
void place_panel(Host& host, const PanelConfig& config);

}  // namespace panelhost
