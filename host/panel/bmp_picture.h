// Windows bitmap files as panel windows keep their backgrounds: the info
// header (and its later, longer forms), 1, 4, 8, 16, 24 and 32 bits a pixel,
// uncompressed, with bit fields, or run-length encoded (RLE8, RLE4), rows
// bottom up or top down. The whole file is checked before a pixel is used:
// a truncated or inconsistent file is refused with the reason, never read
// past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace panelhost {

struct BmpPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height pixels, top row first, R G B A, opaque
};

// Decodes `data` (a whole file); at most `max_side` pixels on either side.
// False with what is wrong in `error`.
bool decode_bmp(const std::vector<uint8_t>& data, int max_side, BmpPicture& picture,
                std::string& error);
// Reads and decodes the file at `path`.
bool read_bmp(const std::string& path, int max_side, BmpPicture& picture, std::string& error);

}  // namespace panelhost
