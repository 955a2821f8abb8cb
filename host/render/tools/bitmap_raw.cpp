// Writes the raw form of every bitmap the build drew: for each
// <folder>/<Module>.res/<id>.png, <id>.argb beside it and <id>.opaque.argb
// (its transparent pixels opaque black, as elements without the
// transparency flag show it), which the renderer maps without decoding (the first frame of a panel
// is then no slower than the next by the cost of inflating eighty PNGs).
//
//   bitmap_raw MODULES_DIR
#include <cstdio>
#include <filesystem>

#include "host/render/render.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bitmap_raw MODULES_DIR\n");
    return 2;
  }
  int written = 0;
  std::error_code ec;
  for (const auto& folder : std::filesystem::directory_iterator(argv[1], ec)) {
    if (!folder.is_directory() || folder.path().extension() != ".res") continue;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      if (file.path().extension() != ".png") continue;
      const panelhost::Image image = panelhost::Image::read_png(file.path().string());
      std::filesystem::path raw = file.path();
      raw.replace_extension(".argb");
      std::filesystem::path opaque = file.path();
      opaque.replace_extension(".opaque.argb");
      if (image.empty() || !image.write_raw(raw.string()) ||
          !image.opaque_copy().write_raw(opaque.string())) {
        std::fprintf(stderr, "bitmap_raw: cannot convert %s\n", file.path().c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("bitmap_raw: %d bitmaps\n", written);
  return 0;
}
