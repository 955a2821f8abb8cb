#include "host/panel/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/panel/bmp_picture.h"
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

// "W,H" with both from 1 to kMaxWindowPixels, or "W" alone where `width_alone`
// (the height then 0).
bool parse_size(const std::string& value, int& width, int& height, bool width_alone) {
  const std::vector<std::string> fields = split_fields(value);
  const auto in_range = [](int v) { return v >= 1 && v <= kMaxWindowPixels; };
  if (fields.size() == 1 && width_alone) {
    height = 0;
    return parse_int(fields[0], width) && in_range(width);
  }
  return fields.size() == 2 && parse_int(fields[0], width) && parse_int(fields[1], height) &&
         in_range(width) && in_range(height);
}

// The size of a PNG picture from its header, or of a BMP picture decoded
// whole (so that one the renderer cannot draw does not size the window).
// False with the reason.
bool picture_size(const std::string& path, int& width, int& height, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in) {
    why = "cannot open it";
    return false;
  }
  if (in.read(reinterpret_cast<char*>(head), 2) && head[0] == 'B' && head[1] == 'M') {
    BmpPicture picture;
    if (!read_bmp(path, kMaxWindowPixels, picture, why)) return false;
    width = picture.width;
    height = picture.height;
    return true;
  }
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!in.read(reinterpret_cast<char*>(head) + 2, sizeof head - 2) ||
      !std::equal(std::begin(kPng), std::end(kPng), head) ||
      !std::equal(head + 12, head + 16, "IHDR")) {
    why = "neither a BMP nor a PNG picture";
    return false;
  }
  auto big_endian = [&](int at) {
    return int64_t{(uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) |
                   (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]}};
  };
  const int64_t w = big_endian(16), h = big_endian(20);
  if (w < 1 || h < 1 || w > kMaxWindowPixels || h > kMaxWindowPixels) {
    why = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels; from 1 to " +
          std::to_string(kMaxWindowPixels) + " a side are read";
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// What a window section says beyond its gauges, until the whole file is read.
struct WindowKeys {
  int size_mm_width = 0, size_mm_height = 0;  // a height of 0: from the picture
  int pixel_width = 0, pixel_height = 0;
  std::string file;
  int file_line = 0;
  bool file_plain = false;  // from file=, not file_1024=
};

std::string where(const std::string& file, int line) {
  return file.empty() ? "line " + std::to_string(line) + ": "
                      : file + ":" + std::to_string(line) + ": ";
}

// Window keys of the simulator's panel files that the host reads, or knows
// and has no use for (where the window sits on the screen, its behaviour
// there); any other key is reported and skipped.
constexpr std::string_view kWindowKeys[] = {
    "alpha_blend",
    "background_color",
    "child_3d",
    "file",
    "ident",
    "nomenu",
    "no_luminous",
    "pixel_size",
    "position",
    "render_3d_window",
    "size_mm",
    "sizeable",
    "texture",
    "transparent",
    "type",
    "visible",
    "window_pos",
    "window_size",
    "window_size_ratio",
    "zorder",
};

bool known_window_key(const std::string& key) {
  // file_1024= and its kin name the picture for one screen resolution.
  return starts_with(key, "file_") ||
         std::find(std::begin(kWindowKeys), std::end(kWindowKeys), key) != std::end(kWindowKeys);
}

// A value up to a comment after it: "10, 10, 150 // left ITT".
std::string without_comment(const std::string& value) {
  return trim(value.substr(0, std::min(value.find("//"), value.find(';'))));
}

// A string compared without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The name of the entry of `folder` that is `name` in another case, or ""
// (also when the folder cannot be read).
std::string entry_in_any_case(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (same_name(entry, name)) return entry;
  }
  return "";
}

// The picture `name` (backslashes or slashes, any case, as panel files on
// the simulator's platform name them) inside `folder`. Only pictures in the
// panel's folder and its subfolders are read: no absolute path, no "..".
bool find_picture(const std::string& folder, const std::string& name, std::string& path,
                  std::string& why) {
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  namespace fs = std::filesystem;
  fs::path found = folder.empty() ? fs::path(".") : fs::path(folder);
  const fs::path wanted(relative);
  if (wanted.is_absolute() || wanted.has_root_name() || relative.empty()) {
    why = "a picture is named by its path inside the panel's folder";
    return false;
  }
  for (const fs::path& part : wanted) {
    if (part == "..") {
      why = "a picture is named by its path inside the panel's folder";
      return false;
    }
    if (part.empty() || part == ".") continue;
    std::error_code ec;
    if (fs::exists(found / part, ec)) {
      found /= part;
      continue;
    }
    const std::string spelled = entry_in_any_case(found, part.string());
    if (spelled.empty()) {
      why = "not found";
      return false;
    }
    found /= spelled;
  }
  path = found.string();
  return true;
}

// Finds the background picture, sizes the window and scales its gauges from
// size_mm units to its pixels. False with a message naming a gauge's line
// when its placement no longer fits; a picture that cannot be used is a
// warning, and the window is then sized by its gauges.
using Warnings = std::vector<std::pair<int, std::string>>;  // by line

bool finish_window(PanelWindow& window, const WindowKeys& keys, const std::string& folder,
                   PanelConfig& config, Warnings& warnings, std::string& error) {
  const std::string& file = config.file;
  if (!keys.file.empty() && !window.virtual_cockpit) {
    const std::string at = where(file, keys.file_line) + "file=" + keys.file + ": ";
    std::string path, why;
    if (file.empty()) {
      warnings.emplace_back(keys.file_line,
                            at + "ignored: a panel read from a stream has no folder");
    } else if (!find_picture(folder, keys.file, path, why) ||
               !picture_size(path, window.width, window.height, why)) {
      window.width = window.height = 0;
      warnings.emplace_back(keys.file_line, at + why + "; the window is drawn without its picture");
    } else {
      window.background = path;
    }
  }
  if (window.virtual_cockpit && keys.pixel_width > 0) {
    window.width = keys.pixel_width;
    window.height = keys.pixel_height;
  }
  if (keys.size_mm_width == 0 || window.width == 0) return true;
  // A size_mm of one number is a width; the height follows the picture.
  const double sx = double(window.width) / keys.size_mm_width;
  const double sy = keys.size_mm_height > 0 ? double(window.height) / keys.size_mm_height : sx;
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

// The module as its file is spelled in the modules folder: a panel file's
// "vintra_v2" is Vintra_V2, file names on the simulator's platform being
// the same in any case. The name as given where no file matches.
std::string module_file_name(const Host& host, const std::string& module) {
  namespace fs = std::filesystem;
  const fs::path wanted(host.module_path(module));
  std::error_code ec;
  if (fs::exists(wanted, ec)) return module;
  const std::string file = wanted.filename().string();
  const std::string spelled = entry_in_any_case(wanted.parent_path(), file);
  return spelled.empty() ? module
                         : spelled.substr(0, spelled.size() - (file.size() - module.size()));
}

}  // namespace

bool parse_panel_config(std::istream& in, PanelConfig& config, std::string& error,
                        const std::string& file) {
  config.file = file;
  std::map<std::string, std::string> titles;  // lower-case section name -> title
  std::string section;
  PanelWindow* window = nullptr;
  std::vector<WindowKeys> keys;  // by window
  Warnings warnings;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // Editors on the simulator's platform often begin a file with a UTF-8
    // byte-order mark.
    if (number == 1 && starts_with(text, "\xEF\xBB\xBF")) text.erase(0, 3);
    const std::string line = trim(text);
    if (line.empty() || starts_with(line, "//") || line[0] == ';') continue;
    const std::string at = where(file, number);
    if (line.front() == '[') {
      const std::string header = without_comment(line);
      if (header.back() != ']') {
        error = at + "unterminated section name";
        return false;
      }
      section = trim(header.substr(1, header.size() - 2));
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
    const std::string value = without_comment(line.substr(equals + 1));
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
                      mm ? k.size_mm_height : k.pixel_height, mm)) {
        error = at + key +
                (mm ? " is a width, or a width and a height," : " is a width and a height") +
                " from 1 to " + std::to_string(kMaxWindowPixels);
        return false;
      }
    } else if (key == "texture" && window->virtual_cockpit) {
      window->texture = value;
    } else if (key == "file" || starts_with(key, "file_")) {
      // file= wins over the pictures for one screen resolution (file_1024=),
      // the first of which stands in where there is none.
      WindowKeys& k = keys.back();
      if (key == "file" || (!k.file_plain && k.file_line == 0)) {
        k.file = value;
        k.file_line = number;
        k.file_plain = key == "file";
      }
    } else if (!known_window_key(key)) {
      warnings.emplace_back(number, at + "unknown key " + key + " ignored");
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
    if (!finish_window(pw, keys[w], folder, config, warnings, error)) return false;
  }
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line, warning] : warnings) config.warnings.push_back(std::move(warning));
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
        // Module and gauge names in any case, placed by their own spelling.
        const std::string module = module_file_name(host, entry.module);
        const LoadedModule& loaded = host.load_module(module);
        std::string gauge = entry.gauge;
        if (loaded.find_gauge(gauge) == nullptr) {
          for (const panel::GaugeHeader* header : loaded.gauges()) {
            if (header->name != nullptr && same_name(header->name, gauge)) gauge = header->name;
          }
        }
        host.place(module + "!" + gauge, Placement{.window = static_cast<int>(w),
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
