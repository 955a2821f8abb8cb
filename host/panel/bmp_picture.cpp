/*
 * Turns the bytes of a BMP file into opaque RGBA pixels, top row first. read_bmp loads the file
 * and passes it to decode_bmp, which settles header, sizes, format, palette and pixel position in
 * that order before it draws. Plain rows and run-length data then both end in Decoder::put, which
 * flips and clips. Decoder only refers to the caller's data and picture, so it must not outlive
 * the call.
 */
#include "host/panel/bmp_picture.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>

namespace panelhost {
namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// Both readers take little-endian values and check no bounds; the caller must have made sure that
// the bytes exist.
uint32_t u16(const std::vector<uint8_t>& d, std::size_t at) { return d[at] | (d[at + 1] << 8); }
uint32_t u32(const std::vector<uint8_t>& d, std::size_t at) {
  // The top byte is widened to unsigned first, because a byte of 0x80 or more shifted by 24 as an
  // int would reach the sign bit.
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t{d[at + 3]} << 24);
}

// One channel of a bit-field pixel, scaled to 0..255 (a mask of 0 reads 0).
uint8_t channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  // Moves the field down to bit 0 and scales it by its own largest value. With mask 0x3e0 the
  // shift is 5 and top is 31, so a field of 16 gives 16 * 255 / 31 = 131. The 64-bit product
  // leaves room for masks wider than 24 bits.
  const int shift = std::countr_zero(mask);
  const uint32_t top = mask >> shift;
  const uint64_t value = (pixel & mask) >> shift;
  return static_cast<uint8_t>(value * 255 / top);
}

struct Decoder {
  const std::vector<uint8_t>& data;
  BmpPicture& picture;
  bool bottom_up = true;
  std::vector<uint32_t> palette;  // 0xRRGGBB

  // A pixel at column x of the y-th row stored in the file.
  void put(int x, int y, uint32_t rgb) {
    // Run-length data can run or jump outside the picture, so clipping here is what keeps the
    // write below inside rgba.
    if (x < 0 || x >= picture.width || y < 0 || y >= picture.height) return;
    // In a bottom-up picture of 10 rows, stored row 0 lands in row 9.
    const int row = bottom_up ? picture.height - 1 - y : y;
    uint8_t* p = &picture.rgba[(static_cast<std::size_t>(row) * picture.width + x) * 4];
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
  }
  // An index beyond the palette draws black, as the system's own drawing does.
  uint32_t colour(uint32_t index) const { return index < palette.size() ? palette[index] : 0; }

  // Run-length encoded pixels from `at` to the end of the file: runs of one
  // index, escapes for the end of a row, of the picture, a jump, or a
  // stretch of literal indices padded to a whole 16-bit word. Pixels no run
  // reaches stay black.
  void run_length(std::size_t at, bool four_bits) {
    int x = 0, y = 0;
    const std::size_t end = data.size();
    // Each step needs a pair of bytes. A file that ends without an end-of-picture escape simply
    // stops the loop, and what was drawn so far stands.
    while (at + 1 < end && y < picture.height) {
      const uint32_t count = data[at], value = data[at + 1];
      at += 2;
      if (count > 0) {
        for (uint32_t i = 0; i < count; ++i, ++x) {
          // With four bits the run alternates between the two halves of the byte, high half first:
          // count 3 and value 0x12 draw indices 1, 2, 1.
          put(x, y, colour(four_bits ? (i % 2 == 0 ? value >> 4 : value & 15) : value));
        }
      } else if (value == 0) {
        x = 0;
        ++y;
      } else if (value == 1) {
        return;
      } else if (value == 2) {
        if (at + 1 >= end) return;
        // The jump is relative and its two bytes are unsigned, so it only moves right and on to
        // later stored rows.
        x += data[at];
        y += data[at + 1];
        at += 2;
      } else {
        const std::size_t bytes = four_bits ? (value + 1) / 2 : value;
        // A literal stretch that the file cuts short is dropped whole, before any of its bytes is
        // read.
        if (at + bytes > end) return;
        for (uint32_t i = 0; i < value; ++i, ++x) {
          const uint32_t byte = data[at + (four_bits ? i / 2 : i)];
          put(x, y, colour(four_bits ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte));
        }
        // Rounds up to an even count: 5 four-bit indices take 3 bytes, and the position moves on
        // by 4.
        at += (bytes + 1) / 2 * 2;
      }
      // Pixels past the row's end are not drawn; x stops there, so that a
      // long file of runs without an end of row cannot overflow it.
      x = std::min(x, picture.width);
    }
  }
};

}  // namespace

bool decode_bmp(const std::vector<uint8_t>& data, int max_side, BmpPicture& picture,
                std::string& error) {
  picture = BmpPicture();
  // 26 bytes cover the 14-byte file header and the 12-byte oldest info header, so the reads in
  // that branch need no further check.
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') {
    error = "not a BMP file";
    return false;
  }
  const uint32_t offset = u32(data, 10), header = u32(data, 14);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = kRgb, colours = 0, entry = 4;
  uint32_t masks[3] = {0x7c00, 0x3e0, 0x1f};  // 16 bits a pixel: 5 5 5
  if (header == 12) {  // the oldest form: 16-bit sizes, 3-byte palette entries
    width = u16(data, 18);
    height = u16(data, 20);
    bits = u16(data, 24);
    entry = 3;
  } else if (header >= 40 && data.size() >= 14 + std::size_t{header}) {
    // The sizes are signed, since a negative height marks rows stored top down. Holding them in 64
    // bits lets even the smallest 32-bit value be negated below.
    width = static_cast<int32_t>(u32(data, 18));
    height = static_cast<int32_t>(u32(data, 22));
    bits = u16(data, 28);
    compression = u32(data, 30);
    colours = u32(data, 46);
    if (compression == kBitFields) {
      // After a short header the three masks follow it, else they are in it.
      const std::size_t at = 14 + 40;
      if (data.size() < at + 12) {
        error = "truncated: the colour masks are missing";
        return false;
      }
      for (int i = 0; i < 3; ++i) masks[i] = u32(data, at + 4 * i);
    } else if (bits == 32) {
      masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff;
    }
  } else {
    error = "truncated or unknown header";
    return false;
  }
  // The row direction comes from the sign of height, so this has to precede the line that makes
  // height positive.
  Decoder decoder{.data = data, .picture = picture, .bottom_up = height > 0, .palette = {}};
  if (height < 0) height = -height;
  if (width < 1 || height < 1 || width > max_side || height > max_side) {
    error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; from 1 to " + std::to_string(max_side) + " a side are read";
    return false;
  }
  // Run-length data is accepted only at its own depth, RLE8 with 8 bits and RLE4 with 4; other
  // pairings fall through to the refusal.
  const bool rle = (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4);
  const bool plain = (compression == kRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                                              bits == 24 || bits == 32)) ||
                     (compression == kBitFields && (bits == 16 || bits == 32));
  if (!rle && !plain) {
    error = std::to_string(bits) + " bits a pixel with compression " + std::to_string(compression) +
            " is not read (uncompressed, bit fields, RLE8 and RLE4 are)";
    return false;
  }
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    // A stored count of 0 means the full palette, and a larger count is cut to it: 4 bits with a
    // count of 0 gives 16 entries.
    const uint32_t count = colours == 0 || colours > most ? most : colours;
    std::size_t at =
        14 + std::size_t{header} + (compression == kBitFields && header == 40 ? 12 : 0);
    if (at + std::size_t{count} * entry > data.size()) {
      error = "truncated: the palette runs past the end of the file";
      return false;
    }
    for (uint32_t i = 0; i < count; ++i, at += entry) {
      // Entries are stored blue, green, red. Stepping by entry skips the fourth byte where there
      // is one.
      decoder.palette.push_back((uint32_t{data[at + 2]} << 16) | (data[at + 1] << 8) | data[at]);
    }
  }
  // Decoder::put clips against these sizes, so they must be set before drawing starts.
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  if (offset >= data.size()) {
    error = "truncated: no pixels";
    return false;
  }
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which makes 4 words
  // or 16 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // Run-length data has no fixed size to compare, so run_length checks its own reads instead.
  if (!rle && offset + stride * static_cast<std::size_t>(height) > data.size()) {
    error = "truncated: " + std::to_string(height) + " rows of " + std::to_string(stride) +
            " bytes do not fit in the file";
    return false;
  }
  picture.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  // Alpha is filled in here because put writes only the three colour bytes.
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
  if (rle) {
    decoder.run_length(offset, compression == kRle4);
    return true;
  }
  for (int y = 0; y < picture.height; ++y) {
    const std::size_t row = offset + stride * y;
    for (int x = 0; x < picture.width; ++x) {
      uint32_t rgb = 0;
      if (bits <= 8) {
        const std::size_t bit = static_cast<std::size_t>(x) * bits;
        const uint32_t byte = data[row + bit / 8];
        // Pixels fill a byte from its high bits down. At 1 bit a pixel, x = 10 is bit 2 of byte 1,
        // so the shift is 8 - 1 - 2 = 5.
        rgb = decoder.colour((byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
      } else if (bits == 24) {
        const std::size_t at = row + x * 3;
        rgb = (uint32_t{data[at + 2]} << 16) | (data[at + 1] << 8) | data[at];
      } else {
        const uint32_t pixel = bits == 16 ? u16(data, row + x * 2) : u32(data, row + x * 4);
        rgb = (uint32_t{channel(pixel, masks[0])} << 16) | (channel(pixel, masks[1]) << 8) |
              channel(pixel, masks[2]);
      }
      decoder.put(x, y, rgb);
    }
  }
  return true;
}

bool read_bmp(const std::string& path, int max_side, BmpPicture& picture, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open it";
    return false;
  }
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) {
    error = "cannot read it";
    return false;
  }
  return decode_bmp(data, max_side, picture, error);
}

}  // namespace panelhost
