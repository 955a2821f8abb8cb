#include "host/panel/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/panel/gauge_catalog.h"
#include "host/panel/text_file.h"

namespace panelhost {
namespace {

std::string trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const auto end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool parse_int(const std::string& text, int& out) {
  const std::string t = trim(text);
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && ec == std::errc() && ptr == t.data() + t.size();
}

std::vector<std::string> split_fields(const std::string& value) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = value.find(',', start)) != std::string::npos;
       start = comma + 1) {
    fields.push_back(trim(value.substr(start, comma - start)));
  }
  fields.push_back(trim(value.substr(start)));
  return fields;
}

// A symbolic window ident such as MAIN_PANEL.
bool is_name(const std::string& text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// "MODULE!GAUGE, x, y[, width[, height]]"
bool parse_gauge(const std::string& value, PanelGaugeEntry& entry, std::string& why) {
  const std::vector<std::string> fields = split_fields(value);
  const GaugeReference reference = parse_gauge_reference(fields[0]);
  if (reference.module.empty() || reference.name.empty()) {
    why = "a gauge is named MODULE!GAUGE";
    return false;
  }
  entry.module = reference.module;
  entry.gauge = reference.name;
  if (fields.size() < 3 || fields.size() > 5) {
    why = "a gauge line gives MODULE!GAUGE, x, y and optionally width and height";
    return false;
  }
  int* targets[] = {&entry.x, &entry.y, &entry.width, &entry.height};
  for (std::size_t i = 1; i < fields.size(); ++i) {
    if (!parse_int(fields[i], *targets[i - 1])) {
      why = "position and size are whole numbers";
      return false;
    }
    // A width or height of 0 is the same as none: the picture's own.
    if (*targets[i - 1] < 0 || *targets[i - 1] > kMaxWindowPixels) {
      why = std::string(i <= 2 ? "a position" : "a width or height") + " is from 0 to " +
            std::to_string(kMaxWindowPixels) + " pixels";
      return false;
    }
  }
  return true;
}

// "W,H" with both from 1 to kMaxWindowPixels.
bool parse_size(const std::string& value, int& width, int& height) {
  const std::vector<std::string> fields = split_fields(value);
  return fields.size() == 2 && parse_int(fields[0], width) && parse_int(fields[1], height) &&
         width >= 1 && height >= 1 && width <= kMaxWindowPixels && height <= kMaxWindowPixels;
}

// The size of a PNG or BMP picture, from its header.
bool picture_size(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[26] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  auto big_endian = [&](int at) {
    return int64_t{(uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) |
                   (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]}};
  };
  auto little_endian = [&](int at) {  // signed: a BMP stored top down has a negative height
    return int64_t{static_cast<int32_t>(uint32_t{head[at]} | (uint32_t{head[at + 1]} << 8) |
                                        (uint32_t{head[at + 2]} << 16) |
                                        (uint32_t{head[at + 3]} << 24))};
  };
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  int64_t w = 0, h = 0;
  if (std::equal(std::begin(kPng), std::end(kPng), head) &&
      std::equal(head + 12, head + 16, "IHDR")) {
    w = big_endian(16);
    h = big_endian(20);
  } else if (head[0] == 'B' && head[1] == 'M' && little_endian(14) >= 40) {
    w = little_endian(18);
    h = std::abs(little_endian(22));
  }
  if (w < 1 || h < 1 || w > kMaxWindowPixels || h > kMaxWindowPixels) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// What a window section says beyond its gauges, until the whole file is read.
struct WindowKeys {
  int size_mm_width = 0, size_mm_height = 0;
  int pixel_width = 0, pixel_height = 0;
  std::string file;
};

std::string where(const std::string& file, int line) {
  return file.empty() ? "line " + std::to_string(line) + ": "
                      : file + ":" + std::to_string(line) + ": ";
}

// Finds the background picture, sizes the window and scales its gauges from
// size_mm units to its pixels. False with a message naming a gauge's line
// when its placement no longer fits.
bool finish_window(PanelWindow& window, const WindowKeys& keys, const std::string& folder,
                   const std::string& file, std::string& error) {
  // Only a picture beside the panel file: a plain name, no path.
  const bool plain = !keys.file.empty() && keys.file.find_first_of("/\\") == std::string::npos &&
                     keys.file != "." && keys.file != "..";
  if (plain && !file.empty()) {
    const std::string path = (std::filesystem::path(folder) / keys.file).string();
    if (picture_size(path, window.width, window.height)) window.background = path;
  }
  if (window.virtual_cockpit && keys.pixel_width > 0) {
    window.width = keys.pixel_width;
    window.height = keys.pixel_height;
  }
  if (keys.size_mm_width == 0 || window.width == 0) return true;
  const double sx = double(window.width) / keys.size_mm_width;
  const double sy = double(window.height) / keys.size_mm_height;
  for (PanelGaugeEntry& entry : window.gauges) {
    const double scaled[] = {entry.x * sx, entry.y * sy, entry.width * sx, entry.height * sy};
    if (*std::max_element(std::begin(scaled), std::end(scaled)) > kMaxWindowPixels) {
      error = where(file, entry.line) + "the gauge scaled to the window's pixels lies beyond " +
              std::to_string(kMaxWindowPixels) + " pixels";
      return false;
    }
    entry.x = static_cast<int>(std::lround(scaled[0]));
    entry.y = static_cast<int>(std::lround(scaled[1]));
    if (entry.width > 0) entry.width = std::max(1, static_cast<int>(std::lround(scaled[2])));
    if (entry.height > 0) entry.height = std::max(1, static_cast<int>(std::lround(scaled[3])));
  }
  return true;
}

}  // namespace

bool parse_panel_config(std::istream& in, PanelConfig& config, std::string& error,
                        const std::string& file) {
  config.file = file;
  std::map<std::string, std::string> titles;  // lower-case section name -> title
  std::string section;
  PanelWindow* window = nullptr;
  std::vector<WindowKeys> keys;  // by window
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const std::string line = trim(text);
    if (line.empty() || starts_with(line, "//") || line[0] == ';') continue;
    const std::string at = where(file, number);
    if (line.front() == '[') {
      if (line.back() != ']') {
        error = at + "unterminated section name";
        return false;
      }
      section = trim(line.substr(1, line.size() - 2));
      const std::string name = lower(section);
      window = nullptr;
      const bool vcockpit = starts_with(name, "vcockpit");
      if ((starts_with(name, "window") && name != "window titles") || vcockpit) {
        config.windows.push_back({});
        window = &config.windows.back();
        window->section = section;
        window->virtual_cockpit = vcockpit;
        window->line = number;
        keys.emplace_back();
      }
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      error = at + "expected key=value";
      return false;
    }
    const std::string key = lower(trim(line.substr(0, equals)));
    const std::string value = trim(line.substr(equals + 1));
    if (lower(section) == "window titles") {
      titles[key] = value;
      continue;
    }
    if (starts_with(key, "gauge")) {
      if (window == nullptr) {
        error = at + "a gauge line belongs in a [WindowNN] or [VcockpitNN] section";
        return false;
      }
      PanelGaugeEntry entry;
      entry.line = number;
      std::string why;
      if (!parse_gauge(value, entry, why)) {
        error = at + why;
        return false;
      }
      window->gauges.push_back(std::move(entry));
    } else if (window == nullptr) {
      continue;  // a section the host has no use for
    } else if (key == "ident") {
      window->ident = -1;
      window->ident_name.clear();
      if (!(parse_int(value, window->ident) && window->ident >= 0) && !is_name(value)) {
        error = at + "ident is a whole number or a name";
        return false;
      }
      if (window->ident < 0) window->ident_name = value;
    } else if (key == "size_mm" || (key == "pixel_size" && window->virtual_cockpit)) {
      WindowKeys& k = keys.back();
      const bool mm = key == "size_mm";
      if (!parse_size(value, mm ? k.size_mm_width : k.pixel_width,
                      mm ? k.size_mm_height : k.pixel_height)) {
        error = at + key + " is a width and a height from 1 to " + std::to_string(kMaxWindowPixels);
        return false;
      }
    } else if (key == "texture" && window->virtual_cockpit) {
      window->texture = value;
    } else if (key == "file" && !window->virtual_cockpit) {
      keys.back().file = value;
    }
  }
  if (in.bad()) {
    error = where(file, number) + "read error";
    return false;
  }
  const std::string folder = std::filesystem::path(file).parent_path().string();
  for (std::size_t w = 0; w < config.windows.size(); ++w) {
    PanelWindow& pw = config.windows[w];
    if (auto it = titles.find(lower(pw.section)); it != titles.end()) pw.title = it->second;
    if (pw.virtual_cockpit && !pw.texture.empty()) pw.title = pw.texture;
    if (!finish_window(pw, keys[w], folder, file, error)) return false;
  }
  return true;
}

bool read_panel_config(const std::string& file, PanelConfig& config, std::string& error) {
  std::string text;
  if (!read_text_file(file, text, error)) return false;
  std::istringstream in(text);
  return parse_panel_config(in, config, error, file);
}

void place_panel(Host& host, const PanelConfig& config) {
  for (std::size_t w = 0; w < config.windows.size(); ++w) {
    for (const PanelGaugeEntry& entry : config.windows[w].gauges) {
      try {
        host.place(entry.module + "!" + entry.gauge, Placement{.window = static_cast<int>(w),
                                                               .x = entry.x,
                                                               .y = entry.y,
                                                               .width = entry.width,
                                                               .height = entry.height});
      } catch (const HostError& e) {
        throw HostError(where(config.file, entry.line) + e.what());
      }
    }
  }
}

}  // namespace panelhost
