// What the live panel's parts share: reading numbers and queries from pages
// and requests, the trace records as JSON, help areas and token names. Only
// the live panel's own files include it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include "core/sim_ids.h"
#include "host/script/script.h"
#include "host/serve/live_panel.h"
#include "host/serve/png_encode.h"
#include "host/serve/web_assets.h"

namespace panelhost::serve {

// The integer of a JSON number that is whole and fits, for coordinates and
// token values.
template <typename Int>
bool whole(const Json& j, Int& out) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      const uint64_t v = j.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return false;
      out = static_cast<Int>(v);
      return true;
    }
    const int64_t v = j.get<int64_t>();
    if (v < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
        (v > 0 &&
         static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<Int>::max()))) {
      return false;
    }
    out = static_cast<Int>(v);
    return true;
  }
  return false;
}

template <typename Int>
bool parse_whole(std::string_view text, Int& out) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

// A number as a script writes it, read back to the same double.
inline std::string script_number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query parameter's value, percent-decoded ('+' is a blank).
inline std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) != key) continue;
    const std::string_view raw =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '+') {
        value += ' ';
      } else if (raw[i] == '%' && i + 2 < raw.size() + 0 && hex_digit(raw[i + 1]) >= 0 &&
                 hex_digit(raw[i + 2]) >= 0) {
        value += static_cast<char>(hex_digit(raw[i + 1]) * 16 + hex_digit(raw[i + 2]));
        i += 2;
      } else {
        value += raw[i];
      }
    }
    return value;
  }
  return std::nullopt;
}

inline constexpr const char* kScriptRunningMessage =
    "a script is running; try again when it has finished";

// Records as the page and the API give them: each with its sequence number.
inline std::string records_json(const std::vector<const TraceEntry*>& entries) {
  std::string out = "[";
  for (const TraceEntry* e : entries) {
    if (out.size() > 1) out += ',';
    out += "{\"seq\":" + std::to_string(e->seq);
    if (e->line.size() > 2)
      out += "," + e->line.substr(1);
    else
      out += "}";
  }
  out += "]";
  return out;
}

inline Json records_value(const std::vector<const TraceEntry*>& entries) {
  return Json::parse(records_json(entries), nullptr, false);
}

// The help texts of the mouse areas, from the page's table (help_texts.txt:
// a hexadecimal id, a tab, the text; or "gauge:NAME", a tab, the text of
// that gauge's clickable areas that carry no id; # starts a comment).
inline std::vector<std::pair<uint32_t, std::string>> read_help_texts(
    std::vector<std::pair<std::string, std::string>>& by_gauge) {
  std::vector<std::pair<uint32_t, std::string>> texts;
  const WebAsset* table = find_web_asset("/help_texts.txt");
  if (table == nullptr) return texts;
  std::istringstream in{std::string(table->body)};
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.starts_with("gauge:")) {
      by_gauge.emplace_back(line.substr(6, tab - 6), line.substr(tab + 1));
      continue;
    }
    std::string_view id(line.data(), tab);
    if (id.starts_with("0x")) id.remove_prefix(2);
    uint32_t number = 0;
    const auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), number, 16);
    if (ec != std::errc() || ptr != id.data() + id.size()) continue;
    texts.emplace_back(number, line.substr(tab + 1));
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

inline bool inside_box(const panel::PixelBox& box, int32_t x, int32_t y) {
  return x >= box.x && y >= box.y && int64_t{x} < int64_t{box.x} + box.width &&
         int64_t{y} < int64_t{box.y} + box.height;
}

// The area under (x, y) whose help-text id says most about it: the most
// deeply nested of those that carry one (a lever's own tooltip before the
// quadrant's), the later in the list of two as deep.
inline const MouseNode* help_area(const PlacedGauge& gauge, int32_t x, int32_t y) {
  const std::vector<MouseNode>& nodes = gauge.mouse.nodes();
  const MouseNode* best = nullptr;
  int best_depth = -1;
  for (const MouseNode& node : nodes) {
    if (node.rect->help_id == 0) continue;
    bool inside = true;
    int depth = 0;
    for (const MouseNode* n = &node; inside; n = &nodes[n->parent], ++depth) {
      inside = inside_box(n->box, x, y);
      if (n->parent < 0) break;
    }
    if (inside && depth >= best_depth) {
      best = &node;
      best_depth = depth;
    }
  }
  return best;
}

// A token by its name from the simulator's table or by its number; only
// tokens the panel knows.
inline std::optional<uint32_t> known_token(std::string_view text) {
  uint32_t number = 0;
  if (parse_whole(text, number)) {
    if (sim::token_name(number).empty()) return std::nullopt;
    return number;
  }
  return sim::token_number(text);
}

inline Json name_table(const sim::SimName* begin, const sim::SimName* end) {
  Json table = Json::array();
  for (const sim::SimName* n = begin; n != end; ++n) {
    table.push_back(Json::array({n->number, std::string(n->name)}));
  }
  return table;
}

}  // namespace panelhost::serve
