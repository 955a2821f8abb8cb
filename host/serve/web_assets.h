// The page's files, built into the binary from host/serve/web/.
#pragma once

#include <string_view>

namespace panelhost::serve {

struct WebAsset {
  std::string_view path;  // as requested, "/" for the page
  std::string_view content_type;
  std::string_view body;
};

// The asset for a request path, or null.
const WebAsset* find_web_asset(std::string_view path);

}  // namespace panelhost::serve
