// Panel files as pilots write them for their aircraft, and the bitmap files
// their windows' backgrounds are kept in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/panel/bmp_picture.h"
#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/render/render.h"
#include "support.h"

namespace {

using namespace panelhost;
namespace fs = std::filesystem;

// Four colours (0xRRGGBB) and a 5 x 3 picture of them, top row first: five
// columns so that rows of 8 and 24 bits a pixel need padding.
constexpr uint32_t kColours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
constexpr int kGrid[3][5] = {{0, 0, 0, 1, 2}, {3, 3, 3, 3, 3}, {1, 2, 0, 0, 0}};

enum class Form { Indexed1, Indexed4, Indexed8, Rgb24, Rgb24TopDown, Rgb32, Rle8, Rle4 };

void put16(std::vector<uint8_t>& d, std::size_t at, uint32_t v) {
  d[at] = static_cast<uint8_t>(v);
  d[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& d, std::size_t at, uint32_t v) {
  put16(d, at, v);
  put16(d, at + 2, v >> 16);
}

// A BMP file with the info header: `pixels` follow the palette as given.
std::vector<uint8_t> bmp_file(int width, int height, int bits, uint32_t compression,
                              const std::vector<uint32_t>& palette,
                              const std::vector<uint8_t>& pixels) {
  const std::size_t offset = 54 + 4 * palette.size();
  std::vector<uint8_t> d(offset, 0);
  d[0] = 'B';
  d[1] = 'M';
  put32(d, 10, static_cast<uint32_t>(offset));
  put32(d, 14, 40);
  put32(d, 18, static_cast<uint32_t>(width));
  put32(d, 22, static_cast<uint32_t>(height));
  put16(d, 26, 1);
  put16(d, 28, static_cast<uint32_t>(bits));
  put32(d, 30, compression);
  put32(d, 46, static_cast<uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) put32(d, 54 + 4 * i, palette[i]);  // B G R 0
  d.insert(d.end(), pixels.begin(), pixels.end());
  put32(d, 2, static_cast<uint32_t>(d.size()));
  return d;
}

// The grid in one of the forms, rows bottom up unless top down.
std::vector<uint8_t> grid_bmp(Form form) {
  const std::vector<uint32_t> palette(std::begin(kColours), std::end(kColours));
  // Run-length streams, bottom row first: literal stretches (00 n ...,
  // padded to 16 bits), runs (n index), a jump (00 02 dx dy), row ends (00 00)
  // and the picture's end (00 01).
  if (form == Form::Rle8) {
    return bmp_file(5, 3, 8, 1, palette,
                    {0, 3, 1, 2, 0, 0,              // 1 2 0, padded
                     2, 0, 0, 0,                    // 0 0, end of row
                     5, 3, 0, 0,                    // 3 3 3 3 3, end of row
                     3, 0, 0, 2, 0, 0, 1, 1, 1, 2,  // 0 0 0; a jump of none; 1; 2
                     0, 1});
  }
  if (form == Form::Rle4) {
    return bmp_file(5, 3, 4, 2, palette,
                    {0, 3, 0x12, 0x00,  // 1 2 0 as literals, two bytes
                     2, 0x00, 0, 0,     // 0 0
                     5, 0x33, 0, 0,     // 3 3 3 3 3
                     3, 0x00, 2, 0x12,  // 0 0 0, then 1 2 alternating
                     0, 1});
  }
  const int bits = form == Form::Indexed1   ? 1
                   : form == Form::Indexed4 ? 4
                   : form == Form::Indexed8 ? 8
                   : form == Form::Rgb32    ? 32
                                            : 24;
  const bool top_down = form == Form::Rgb24TopDown;
  const std::size_t stride = (5 * bits + 31) / 32 * 4;
  std::vector<uint8_t> pixels(stride * 3, 0);
  for (int row = 0; row < 3; ++row) {
    const int y = top_down ? row : 2 - row;
    uint8_t* out = &pixels[stride * row];
    for (int x = 0; x < 5; ++x) {
      // One bit a pixel shows colours 0 and 1 only: the grid's index modulo 2.
      const uint32_t index = bits == 1 ? kGrid[y][x] % 2 : kGrid[y][x];
      const uint32_t rgb = kColours[index];
      if (bits <= 8) {
        out[x * bits / 8] |= static_cast<uint8_t>(index << (8 - bits - x * bits % 8));
      } else {
        for (int c = 0; c < 3; ++c) out[x * (bits / 8) + c] = static_cast<uint8_t>(rgb >> (8 * c));
      }
    }
  }
  std::vector<uint8_t> file = bmp_file(
      5, top_down ? -3 : 3, bits, 0,
      bits <= 8 ? std::vector<uint32_t>(palette.begin(), palette.begin() + (bits == 1 ? 2 : 4))
                : std::vector<uint32_t>{},
      pixels);
  return file;
}

TEST(BmpPicture, EveryFormOfTheSimulatorsPanelsIsRead) {
  const std::pair<Form, const char*> forms[] = {
      {Form::Indexed1, "1 bit"},
      {Form::Indexed4, "4 bits"},
      {Form::Indexed8, "8 bits"},
      {Form::Rgb24, "24 bits"},
      {Form::Rgb24TopDown, "24 bits, top down"},
      {Form::Rgb32, "32 bits"},
      {Form::Rle8, "RLE8"},
      {Form::Rle4, "RLE4"},
  };
  for (const auto& [form, name] : forms) {
    SCOPED_TRACE(name);
    BmpPicture picture;
    std::string error;
    ASSERT_TRUE(decode_bmp(grid_bmp(form), 100, picture, error)) << error;
    ASSERT_EQ(picture.width, 5);
    ASSERT_EQ(picture.height, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const uint32_t rgb = kColours[form == Form::Indexed1 ? kGrid[y][x] % 2 : kGrid[y][x]];
        const uint8_t* p = &picture.rgba[(y * 5 + x) * 4];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                  (std::vector<int>{int(rgb >> 16), int(rgb >> 8 & 255), int(rgb & 255), 255}))
            << "at " << x << "," << y;
      }
    }
  }
}

TEST(BmpPicture, BrokenFilesAreRefusedWithTheReason) {
  std::vector<uint8_t> short_rows = grid_bmp(Form::Rgb24);
  short_rows.resize(short_rows.size() - 1);
  std::vector<uint8_t> no_palette = grid_bmp(Form::Indexed8);
  no_palette.resize(60);
  std::vector<uint8_t> wide = grid_bmp(Form::Rgb24);
  put32(wide, 18, 70000);
  std::vector<uint8_t> empty = grid_bmp(Form::Rgb24);
  put32(empty, 18, 0);
  std::vector<uint8_t> compressed_24 = grid_bmp(Form::Rgb24);
  put32(compressed_24, 30, 1);
  std::vector<uint8_t> not_bmp = grid_bmp(Form::Rgb24);
  not_bmp[0] = 'P';
  const std::pair<std::vector<uint8_t>, const char*> cases[] = {
      {short_rows, "truncated: 3 rows of 16 bytes do not fit"},
      {no_palette, "truncated: the palette"},
      {wide, "a picture of 70000 x 3 pixels; from 1 to 100 a side are read"},
      {empty, "a picture of 0 x 3 pixels"},
      {compressed_24, "24 bits a pixel with compression 1 is not read"},
      {not_bmp, "not a BMP file"},
      {{'B', 'M', 0, 0}, "not a BMP file"},
  };
  for (const auto& [data, message] : cases) {
    BmpPicture picture;
    std::string error;
    EXPECT_FALSE(decode_bmp(data, 100, picture, error)) << message;
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
  }
  // A run-length stream cut short keeps what it drew, the rest black.
  std::vector<uint8_t> cut = grid_bmp(Form::Rle8);
  cut.resize(cut.size() - 14);
  BmpPicture picture;
  std::string error;
  ASSERT_TRUE(decode_bmp(cut, 100, picture, error)) << error;
  EXPECT_EQ(picture.rgba[(2 * 5 + 0) * 4 + 1], 255);  // bottom row, green
  EXPECT_EQ(picture.rgba[0], 0);                      // top row never reached
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void write_file(const fs::path& path, const std::vector<uint8_t>& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A single-colour picture run-length encoded, as the simulator's own
// panels often keep their backgrounds.
std::vector<uint8_t> rle8_picture(int width, int height, uint32_t rgb) {
  std::vector<uint8_t> runs;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) {
      runs.insert(runs.end(), {static_cast<uint8_t>(std::min(left, 255)), 1});
    }
    runs.insert(runs.end(), {0, 0});
  }
  runs.insert(runs.end(), {0, 1});
  return bmp_file(width, height, 8, 1, {0, rgb}, runs);
}

// A pilot's own file: a byte-order mark, a width alone in size_mm, comments
// after values, module, gauge and picture names in another case than the
// files', the picture in a subfolder named with backslashes.
TEST(PanelConfig, APilotsOwnFileIsReadWhole) {
  const fs::path dir = fresh_dir("pilots_own_panel");
  write_file(dir / "Bitmaps" / "Main_Panel.BMP", rle8_picture(512, 256, 0x00ff00));
  const std::string file = (dir / "panel.cfg").string();
  std::ofstream(file, std::ios::binary)
      << "\xEF\xBB\xBF[Window Titles]\r\n"
         "Window00=Main Panel ; the pilot's\r\n"
         "Window01=Engines\r\n"
         "[Window00]\r\n"
         "file=bitmaps\\main_panel.bmp\r\n"
         "size_mm=1024   // the height follows the picture\r\n"
         "gauge00=vintra_v2!vintra l-itt, 100, 200, 300 // left ITT\r\n"
         "gauge01=VINTRA_V2!Vintra R-ITT, 500, 200, 300; right ITT\r\n"
         "[Window01]\r\n"
         "size_mm=800\r\n"
         "gauge00=Vintra_V2!Vintra L-NG, 10, 20, 150\r\n";
  PanelConfig config;
  std::string error;
  ASSERT_TRUE(read_panel_config(file, config, error)) << error;
  EXPECT_TRUE(config.warnings.empty()) << config.warnings[0];
  ASSERT_EQ(config.windows.size(), 2u);
  const PanelWindow& main = config.windows[0];
  EXPECT_EQ(main.title, "Main Panel");
  EXPECT_EQ(main.background, (dir / "Bitmaps" / "Main_Panel.BMP").string());
  EXPECT_EQ((std::vector<int>{main.width, main.height}), (std::vector<int>{512, 256}));
  // 1024 units across 512 pixels: half a pixel a unit, both ways.
  const PanelGaugeEntry& itt = main.gauges[0];
  EXPECT_EQ((std::vector<int>{itt.x, itt.y, itt.width}), (std::vector<int>{50, 100, 150}));
  // Without a picture the units are pixels, the window as tall as its gauges.
  const PanelGaugeEntry& ng = config.windows[1].gauges[0];
  EXPECT_EQ((std::vector<int>{ng.x, ng.y, ng.width}), (std::vector<int>{10, 20, 150}));

  Host host(paneltest::real_modules());
  place_panel(host, config);
  ASSERT_EQ(host.gauges().size(), 3u);
  EXPECT_EQ(host.gauges()[0]->name, "Vintra L-ITT");
  EXPECT_EQ(host.gauges()[0]->module->name(), "Vintra_V2");
  EXPECT_EQ(host.gauges()[1]->module, host.gauges()[0]->module);  // one module, loaded once
  EXPECT_NE(host.find_gauge("Vintra_V2!Vintra R-ITT"), nullptr);

  // The picture under the gauges, inside the frame's corner (margin 12,
  // title bar 24), to its far corner.
  host.tick();
  BitmapStore bitmaps;
  PanelRenderer renderer(bitmaps, &config);
  const Image& drawn = renderer.render(host);
  EXPECT_EQ(drawn.pixel(24 + 2, 48 + 2), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(drawn.pixel(24 + 511, 48 + 255), (Rgba{0, 255, 0, 255}));
  fs::remove_all(dir);
}

// What the host cannot use is said with its file and line, and the rest of
// the panel is read as if it were not there.
TEST(PanelConfig, WhatCannotBeUsedIsAWarningAndTheRestIsRead) {
  const fs::path dir = fresh_dir("panel_warnings");
  write_file(dir / "garbage.bmp", {'B', 'M', 1, 2, 3});
  write_file(dir / "cut.bmp", [] {
    std::vector<uint8_t> cut = grid_bmp(Form::Rgb24);
    cut.resize(60);
    return cut;
  }());
  write_file(dir.parent_path() / "outside.bmp", grid_bmp(Form::Rgb24));
  const std::string file = (dir / "panel.cfg").string();
  const std::pair<std::string, std::string> cases[] = {
      {"file=missing.bmp",
       ":2: file=missing.bmp: not found; the window is drawn without its picture"},
      {"file=garbage.bmp", ":2: file=garbage.bmp: not a BMP file; the window"},
      {"file=cut.bmp", ":2: file=cut.bmp: truncated: 3 rows of 16 bytes"},
      {"file=..\\outside.bmp", ":2: file=..\\outside.bmp: a picture is named by its path inside"},
      {"file=" + (dir.parent_path() / "outside.bmp").string(), ":2: file=/"},
      {"zoom=2", ":2: unknown key zoom ignored"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    std::ofstream(file) << "[Window00]\n"
                        << line << "\nsize_mm=640,480\n"
                        << "gauge00=Vintra_V2!Vintra L-RPM, 64, 48\n";
    PanelConfig config;
    std::string error;
    ASSERT_TRUE(read_panel_config(file, config, error)) << error;
    ASSERT_EQ(config.warnings.size(), 1u);
    EXPECT_EQ(config.warnings[0].rfind(file + message, 0), 0u) << config.warnings[0];
    const PanelWindow& window = config.windows[0];
    EXPECT_EQ(window.background, "");
    EXPECT_EQ((std::vector<int>{window.width, window.gauges[0].x}), (std::vector<int>{0, 64}));
  }
  fs::remove_all(dir);
  fs::remove(dir.parent_path() / "outside.bmp");
}

}  // namespace
