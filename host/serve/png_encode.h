// Pictures for the page: an image as PNG bytes, written by libpng at a fast
// compression level (the page gets a changed gauge within the tick it
// changed in, so speed matters more than the last byte).
#pragma once

#include <cstdint>
#include <vector>

#include "host/render/render.h"

namespace panelhost::serve {

// Appends the image's PNG to `out` (8-bit RGBA, straight alpha); false when
// libpng fails. `row` is scratch space kept between calls.
bool encode_png(const Image& image, std::vector<uint8_t>& out, std::vector<uint8_t>& row);

}  // namespace panelhost::serve
