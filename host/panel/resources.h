// Sizes of the modules' bitmap resources, by module and resource id, read
// from the table that the build places beside the modules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/gauge_model.h"

namespace panelhost {

class ResourceTable {
 public:
  // Reads "module<TAB>id<TAB>width<TAB>height<TAB>content" lines after the
  // header line; false with a message naming the file (and the line) when it
  // cannot be read, a line is not such a line, or it holds no sizes.
  bool load(const std::string& path, std::string& error);
  // The size of a resource, or {0, 0} when the table does not know it.
  panel::PixelSize size(std::string_view module, int32_t id) const;
  std::size_t count() const { return sizes_.size(); }

 private:
  std::map<std::pair<std::string, int32_t>, panel::PixelSize, std::less<>> sizes_;
};

}  // namespace panelhost
