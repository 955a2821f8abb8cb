// Feeds arbitrary bytes to the BMP reader of panel backgrounds: it either
// gives a picture whose pixels all lie in its buffer or says what is wrong.
#include <cstdint>
#include <string>
#include <vector>

#include "host/panel/bmp_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  panelhost::BmpPicture picture;
  std::string error;
  // Small pictures only, so that a header may not ask for gigabytes.
  if (panelhost::decode_bmp(file, 512, picture, error)) {
    if (picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4) {
      __builtin_trap();
    }
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
