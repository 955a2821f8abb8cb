#include "host/panel/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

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

// "MODULE!GAUGE, x, y[, width[, height]]"
bool parse_gauge(const std::string& value, PanelGaugeEntry& entry, std::string& why) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = value.find(',', start)) != std::string::npos;
       start = comma + 1) {
    fields.push_back(trim(value.substr(start, comma - start)));
  }
  fields.push_back(trim(value.substr(start)));
  const auto bang = fields[0].find('!');
  if (bang == std::string::npos || bang == 0 || bang + 1 == fields[0].size()) {
    why = "a gauge is named MODULE!GAUGE";
    return false;
  }
  entry.module = fields[0].substr(0, bang);
  entry.gauge = fields[0].substr(bang + 1);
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
  }
  return true;
}

}  // namespace

bool parse_panel_config(std::istream& in, PanelConfig& config, std::string& error) {
  std::map<std::string, std::string> titles;  // lower-case section name -> title
  std::string section;
  PanelWindow* window = nullptr;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    const std::string line = trim(text);
    if (line.empty() || starts_with(line, "//") || line[0] == ';') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.front() == '[') {
      if (line.back() != ']') {
        error = where + "unterminated section name";
        return false;
      }
      section = trim(line.substr(1, line.size() - 2));
      window = nullptr;
      if (starts_with(lower(section), "window") && lower(section) != "window titles") {
        config.windows.push_back({.section = section, .title = "", .ident = -1, .gauges = {}});
        window = &config.windows.back();
      }
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      error = where + "expected key=value";
      return false;
    }
    const std::string key = lower(trim(line.substr(0, equals)));
    const std::string value = trim(line.substr(equals + 1));
    if (lower(section) == "window titles") {
      titles[key] = value;
    } else if (window != nullptr && starts_with(key, "gauge")) {
      PanelGaugeEntry entry;
      entry.line = number;
      std::string why;
      if (!parse_gauge(value, entry, why)) {
        error = where + why;
        return false;
      }
      window->gauges.push_back(std::move(entry));
    } else if (window != nullptr && key == "ident") {
      if (!parse_int(value, window->ident)) {
        error = where + "ident is a whole number";
        return false;
      }
    }
  }
  for (PanelWindow& w : config.windows) {
    if (auto it = titles.find(lower(w.section)); it != titles.end()) w.title = it->second;
  }
  return true;
}

void place_panel(Host& host, const PanelConfig& config) {
  for (std::size_t w = 0; w < config.windows.size(); ++w) {
    for (const PanelGaugeEntry& entry : config.windows[w].gauges) {
      host.place(entry.module + "!" + entry.gauge,
                 Placement{.window = static_cast<int>(w),
                           .x = entry.x,
                           .y = entry.y,
                           .width = entry.width,
                           .height = entry.height});
    }
  }
}

}  // namespace panelhost
