/*
 * Turns a Cairo image into PNG bytes in memory, one row at a time. Each row is converted to
 * straight RGBA in the caller's scratch buffer and handed to libpng, which passes its output to a
 * callback that appends it to the caller's vector. Errors inside libpng jump back to the setjmp
 * point, where the write structures are freed.
 */
#include "host/serve/png_encode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace panelhost::serve {
namespace {

void write_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Memory needs no flushing, but with a null pointer libpng would use its default, which treats the
// io pointer as a FILE.
void no_flush(png_structp) {}

}  // namespace

bool encode_png(const Image& image, std::vector<uint8_t>& out, std::vector<uint8_t>& row) {
  if (image.empty()) return false;
  const int width = image.width();
  const int height = image.height();
  cairo_surface_t* surface = image.surface();
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  row.resize(static_cast<std::size_t>(width) * 4);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first; a later libpng error lands here again with a nonzero value, when
  // out may already hold part of a PNG.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, write_bytes, no_flush);
  // Level 1 and the Sub filter: a few times faster than the defaults, and
  // the gauges' flat faces still pack well.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Rows are stride bytes apart, which can be more than width * 4.
    const unsigned char* src = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // Cairo keeps premultiplied ARGB in native words; PNG wants straight RGBA.
      uint32_t argb;
      std::memcpy(&argb, src + 4 * x, sizeof argb);
      const uint32_t a = argb >> 24;
      uint8_t* px = &row[static_cast<std::size_t>(x) * 4];
      // Handled apart because the conversion below divides by alpha.
      if (a == 0) {
        px[0] = px[1] = px[2] = px[3] = 0;
        continue;
      }
      // Undoes the premultiplication, rounding to nearest: c = 64 with a = 128 gives (16320 + 64)
      // / 128 = 128. As a premultiplied c is at most a, the result stays within 255.
      auto straight = [a](uint32_t c) { return static_cast<uint8_t>((c * 255 + a / 2) / a); };
      px[0] = straight((argb >> 16) & 0xff);
      px[1] = straight((argb >> 8) & 0xff);
      px[2] = straight(argb & 0xff);
      px[3] = static_cast<uint8_t>(a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace panelhost::serve
