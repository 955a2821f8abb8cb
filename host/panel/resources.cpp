#include "host/panel/resources.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace panelhost {
namespace {

bool parse_int(const std::string& text, int32_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

bool ResourceTable::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string module, id, width, height;
    if (!std::getline(fields, module, '\t') || !std::getline(fields, id, '\t') ||
        !std::getline(fields, width, '\t') || !std::getline(fields, height, '\t')) {
      continue;
    }
    int32_t resource = 0;
    panel::PixelSize size{};
    if (!parse_int(id, resource) || !parse_int(width, size.width) ||
        !parse_int(height, size.height)) {
      continue;  // the header line, or a size nobody knows
    }
    sizes_[{module, resource}] = size;
  }
  return true;
}

panel::PixelSize ResourceTable::size(std::string_view module, int32_t id) const {
  auto it = sizes_.find(std::make_pair(std::string(module), id));
  return it == sizes_.end() ? panel::PixelSize{} : it->second;
}

}  // namespace panelhost
