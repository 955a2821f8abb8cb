/*
 * Parses the tab-separated size table into a map and answers lookups from it. Loading stops at the
 * first bad line, but sizes stored from earlier lines remain. Nothing is cleared first, so a
 * second load adds to the table, and a repeated module and id takes the later size.
 */
#include "host/panel/resources.h"

#include <charconv>
#include <sstream>

#include "host/panel/text_file.h"

namespace panelhost {
namespace {

// The whole text must be one number in range: "12px", "+12" and " 12" fail, while "-3" passes, so
// callers check the sign themselves.
bool parse_int(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

bool ResourceTable::load(const std::string& path, std::string& error) {
  std::string text;
  if (!read_text_file(path, text, error)) return false;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || (number == 1 && line.rfind("module\t", 0) == 0)) continue;  // the header
    std::istringstream fields(line);
    std::string module, id, width, height;
    int32_t resource = 0;
    panel::PixelSize size{};
    // Fields after the height are not looked at. Sizes below 1 are refused, which keeps {0, 0}
    // free to mean an unknown resource in size().
    if (!std::getline(fields, module, '\t') || !std::getline(fields, id, '\t') ||
        !std::getline(fields, width, '\t') || !std::getline(fields, height, '\t') ||
        module.empty() || !parse_int(id, resource) || !parse_int(width, size.width) ||
        !parse_int(height, size.height) || size.width < 1 || size.height < 1) {
      error = path + ":" + std::to_string(number) +
              ": expected a module, a resource id, a width and a height in pixels, "
              "separated by tabs";
      return false;
    }
    sizes_[{module, resource}] = size;
  }
  if (sizes_.empty()) {
    error = path + ": the table holds no bitmap sizes";
    return false;
  }
  return true;
}

panel::PixelSize ResourceTable::size(std::string_view module, int32_t id) const {
  auto it = sizes_.find(std::make_pair(std::string(module), id));
  return it == sizes_.end() ? panel::PixelSize{} : it->second;
}

}  // namespace panelhost
