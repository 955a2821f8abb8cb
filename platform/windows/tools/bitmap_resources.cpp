// Turns one module's drawn bitmaps (PNG with alpha, from the art generator)
// into the Windows bitmaps and resource script compiled into its gauge file.
//
//   bitmap_resources RESOURCES.TSV PICTURES_DIR MODULE OUT_DIR
//
// Reads PICTURES_DIR/<id>.png for every id of MODULE in the table and writes
// OUT_DIR/<id>.bmp (24-bit) and OUT_DIR/<MODULE>.rc naming each (by its full path) as a BITMAP
// resource with its id. The panel system keys out pure black (0,0,0) where an
// element is drawn with the transparent flag, so fully and mostly
// transparent pixels become pure black, the rest are laid over black, and a
// visible pixel that comes out pure black is lifted to (1,1,1) so it is not
// keyed out.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string id;
  int width = 0;
  int height = 0;
};

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A bottom-up 24-bit bitmap file of the surface.
std::vector<uint8_t> bitmap_file(cairo_surface_t* surface) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* pixels = cairo_image_surface_get_data(surface);
  const uint32_t row_bytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t image_bytes = row_bytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.reserve(54 + image_bytes);
  out.push_back('B');
  out.push_back('M');
  put32(out, 54 + image_bytes);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);  // info header: size, width, height, planes, bits, no compression
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, image_bytes);
  put32(out, 2835);  // 72 dots per inch
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      // Premultiplied ARGB: the colour channels are the pixel laid over black.
      const uint32_t argb = row[x];
      uint8_t b = static_cast<uint8_t>(argb);
      uint8_t g = static_cast<uint8_t>(argb >> 8);
      uint8_t r = static_cast<uint8_t>(argb >> 16);
      const uint8_t a = static_cast<uint8_t>(argb >> 24);
      if (a < 128) {
        r = g = b = 0;
      } else if (r == 0 && g == 0 && b == 0) {
        r = g = b = 1;
      }
      out.push_back(b);
      out.push_back(g);
      out.push_back(r);
    }
    for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < row_bytes; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: bitmap_resources RESOURCES.TSV PICTURES_DIR MODULE OUT_DIR\n";
    return 2;
  }
  const std::string pictures = argv[2];
  const std::string module = argv[3];
  const std::string out_dir = argv[4];
  std::ifstream table(argv[1]);
  if (!table) {
    std::cerr << "cannot read " << argv[1] << '\n';
    return 1;
  }
  std::vector<Entry> entries;
  std::string line;
  std::getline(table, line);  // column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name;
    Entry entry;
    if (std::getline(fields, name, '\t') && name == module &&
        std::getline(fields, entry.id, '\t') && fields >> entry.width && fields.ignore() &&
        fields >> entry.height) {
      entries.push_back(entry);
    }
  }
  std::ofstream script(out_dir + "/" + module + ".rc");
  for (const Entry& entry : entries) {
    const std::string png = pictures + "/" + entry.id + ".png";
    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(surface) != entry.width ||
        cairo_image_surface_get_height(surface) != entry.height) {
      std::cerr << png << ": missing, unreadable or not " << entry.width << "x" << entry.height
                << '\n';
      cairo_surface_destroy(surface);
      return 1;
    }
    cairo_surface_flush(surface);
    const std::vector<uint8_t> bytes = bitmap_file(surface);
    cairo_surface_destroy(surface);
    std::ofstream bmp(out_dir + "/" + entry.id + ".bmp", std::ios::binary);
    bmp.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    script << entry.id << " BITMAP \"" << out_dir << "/" << entry.id << ".bmp\"\n";
    if (!bmp || !script) {
      std::cerr << "cannot write into " << out_dir << '\n';
      return 1;
    }
  }
  return 0;
}
