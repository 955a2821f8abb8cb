// The host's simulator state as the service table serves it, click sounds,
// and panel configuration files.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "core/gauge_model.h"
#include "host/panel/gauge_catalog.h"
#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/render/render.h"
#include "platform/software/software_platform.h"
#include "support.h"

namespace {

using namespace panelhost;

// One record is served twice for the same id, so the kind of value delivered follows the latest
// set call: the integer -4 first, then the float 2.5. An id nobody set is served as zero.
TEST(SimState, TokensDeliverAFloatOrAnIntegerInTheFirstFourBytes) {
  Host host(paneltest::real_modules());
  panel::TokenRecord record{.id = 307};
  host.sim().set_int32(307, -4);
  host.serve_lookup_var(&record);
  EXPECT_EQ(panel::token_int32(record), -4);
  // The integer shares the storage of the 8-byte `value`, so its bytes are copied out rather than
  // read as a double. Bytes 4 to 7 must be zero, or a reader of the whole value would pick up
  // leftovers beside the integer.
  unsigned char bytes[8];
  std::memcpy(bytes, &record.value, 8);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(host.sim().number(307), -4);

  host.sim().set_float(307, 2.5);
  host.serve_lookup_var(&record);
  EXPECT_EQ(record.value, 2.5);

  // `value` and `previous` start at 9 and 3 so that a field the host wrote can be told from one it
  // left alone.
  panel::TokenRecord unknown{.id = 4242, .value = 9, .previous = 3};
  host.serve_lookup_var(&unknown);
  EXPECT_EQ(unknown.value, 0);
  EXPECT_EQ(unknown.previous, 3);  // only gauge code writes the previous value
}

// The integer is cut toward zero, not rounded down: 3700.75 gives 3700 and -1.9 gives -1, where a
// floor would give -2. Each output pointer may be null when the caller does not want that form.
TEST(SimState, CalculatorWritesTheFloatAndTheTruncatedInteger) {
  Host host(paneltest::real_modules());
  host.sim().set_calculator("(A:Total Weight,kg)", 3700.75);
  host.sim().set_calculator("(A:IS SLEW ACTIVE,bool)", -1.9);
  double f = 0;
  int32_t i = 0;
  // Starts non-null so that the null expected afterwards must have been written by the call.
  const char* text = "untouched";
  host.serve_calculator("(A:Total Weight,kg)", &f, &i, &text);
  EXPECT_EQ(f, 3700.75);
  EXPECT_EQ(i, 3700);
  EXPECT_EQ(text, nullptr);
  host.serve_calculator("(A:IS SLEW ACTIVE,bool)", nullptr, &i, nullptr);
  EXPECT_EQ(i, -1);
  // `f` and `i` still hold 3700.75 and -1 from the calls above, so the zeros show that an unset
  // expression overwrites its outputs.
  host.serve_calculator("(A:Nobody Set This,bool)", &f, &i, nullptr);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(i, 0);
  // Converting a NaN to an integer is undefined in C++, so the result is pinned here to 0.
  host.sim().set_calculator("(A:Huge,number)", std::numeric_limits<double>::quiet_NaN());
  host.serve_calculator("(A:Huge,number)", nullptr, &i, nullptr);
  EXPECT_EQ(i, 0);
  host.serve_calculator(nullptr, &f, &i, nullptr);
  EXPECT_EQ(f, 0);
}

TEST(SimState, KeyEventsAreLoggedWithTheirSenderAndTick) {
  Host host(paneltest::fixture_modules());
  host.place("FixturePanel!Fixture Mouse");
  host.tick(2);
  host.click(*host.find_gauge("Fixture Mouse"), 10, 10);
  // The click ends the log with two records, the triggered event and then the posted one, so the
  // triggered one is second from the end. The subtraction needs at least two records in the log.
  const KeyEventRecord& key = host.sim().keys()[host.sim().keys().size() - 2];
  EXPECT_EQ(key.event, 70001u);
  EXPECT_EQ(key.via, KeyVia::Trigger);
  EXPECT_EQ(host.gauge_name(key.gauge), "Fixture Mouse");
  EXPECT_EQ(key.tick, 2u);
  EXPECT_EQ(host.sim().keys().back().via, KeyVia::Post);
}

// Click sounds are found without regard to letter case under the main folder.
TEST(ClickSounds, ResolvedWithoutRegardToCaseAndRecordedFoundOrNot) {
  // The sound function takes no host, yet its calls show up in this host's list, so the host must
  // exist before the first sound is played. No gauge is running at that moment, which is why the
  // sender is recorded as -1.
  Host host(paneltest::real_modules());
  platform_play_sound_file("sound\\qmrt_CLICK3.WAV");
  platform_play_sound_file("Sound\\QMRT_Click3.wav");
  platform_play_sound_file("sound\\missing.wav");
  // The file name is one the calls above find. What differs is the folder part: the first `..`
  // undoes `sound` and the second climbs above the main folder.
  platform_play_sound_file("sound\\..\\..\\tests\\root\\Sound\\QMRT_Click3.wav");
  ASSERT_EQ(host.sounds().size(), 4u);
  EXPECT_EQ(host.sounds()[0].name, "sound\\qmrt_CLICK3.WAV");
  EXPECT_EQ(host.sounds()[0].found, "Sound/QMRT_Click3.wav");
  EXPECT_EQ(host.sounds()[1].found, "Sound/QMRT_Click3.wav");
  EXPECT_FALSE(host.sounds()[2].found);
  EXPECT_FALSE(host.sounds()[3].found);  // never outside the main folder
  EXPECT_EQ(host.sounds()[0].gauge, -1);
}

TEST(PanelConfig, WindowsGaugesAndIdentifiers) {
  // The text mixes both comment styles, a blank line, uneven blanks after commas, one gauge with a
  // width but no height and one with neither. Only the second window has an ident.
  std::istringstream in(
      "// engine instruments\n"
      "[Window Titles]\n"
      "Window00=Engines\n"
      "Window01=Speed card\n"
      "\n"
      "[Window00]\n"
      "size_mm=640,480\n"
      "gauge00=Vintra_V2!Vintra L-RPM, 10, 20, 57\n"
      "gauge01=Vintra_V2!Vintra R-RPM,  80, 20\n"
      "[Window01]\n"
      "ident=10003\n"
      "; a comment\n"
      "gauge00=Vintra_V2!Speed Card, 0, 0, 242, 649\n");
  PanelConfig config;
  std::string error;
  ASSERT_TRUE(parse_panel_config(in, config, error)) << error;
  ASSERT_EQ(config.windows.size(), 2u);
  EXPECT_EQ(config.windows[0].title, "Engines");
  ASSERT_EQ(config.windows[0].gauges.size(), 2u);
  EXPECT_EQ(config.windows[0].gauges[0].module, "Vintra_V2");
  EXPECT_EQ(config.windows[0].gauges[0].gauge, "Vintra L-RPM");
  EXPECT_EQ(config.windows[0].gauges[0].x, 10);
  EXPECT_EQ(config.windows[0].gauges[0].width, 57);
  EXPECT_EQ(config.windows[0].gauges[1].x, 80);
  // A size left out of the gauge line reads as 0.
  EXPECT_EQ(config.windows[0].gauges[1].width, 0);
  EXPECT_EQ(config.windows[1].ident, 10003);
  EXPECT_EQ(config.windows[1].gauges[0].height, 649);

  Host host(paneltest::real_modules());
  place_panel(host, config);
  // Gauges are placed in file order across the windows, two from the first and one from the
  // second, so index 2 is the speed card in window 1.
  ASSERT_EQ(host.gauges().size(), 3u);
  EXPECT_EQ(host.gauges()[2]->placement.window, 1);
  EXPECT_EQ(host.gauges()[1]->placement.x, 80);
}

TEST(PanelConfig, MalformedLinesAreReportedWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"[Window00]\ngauge00=Vintra L-RPM, 1, 2\n", "line 2: a gauge is named MODULE!GAUGE"},
      {"[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 1\n", "line 2: a gauge line gives"},
      {"[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 1, two\n", "line 2: position and size"},
      {"[Window00\n", "line 1: unterminated section"},
      {"[Window00]\njust words\n", "line 2: expected key=value"},
  };
  for (const auto& [text, message] : cases) {
    std::istringstream in(text);
    PanelConfig config;
    std::string error;
    EXPECT_FALSE(parse_panel_config(in, config, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(PanelConfig, TheExamplePanelPlacesItsGauges) {
  std::ifstream in(PANEL_SOURCE_DIR "/examples/panel.cfg");
  ASSERT_TRUE(in);
  PanelConfig config;
  std::string error;
  ASSERT_TRUE(parse_panel_config(in, config, error)) << error;
  Host host(paneltest::real_modules());
  place_panel(host, config);
  EXPECT_GE(host.gauges().size(), 2u);
  // Ticks run after placing so that trouble met while the gauges update would also reach the
  // diagnostics.
  host.tick(18);
  EXPECT_TRUE(host.diagnostics().empty());
}

}  // namespace

namespace {

// Stored files are replaced whole, through a temporary file beside them, and
// every write is recorded for the trace.
TEST(StoredFiles, ReplacedAtomicallyAndRecorded) {
  Host host(paneltest::real_modules());
  const std::string dir = ::testing::TempDir() + "/stored_files_test";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/fueltotalizer1.dat";
  {
    // The inner scope closes the stream, so the old contents are on disk before the file is
    // replaced.
    std::ofstream old(path);
    // 28 characters against the 11 written next: overwriting in place without cutting the file
    // would leave a tail of the old text.
    old << "old contents that are longer";
  }
  ASSERT_EQ(platform_replace_file(path.c_str(), "1234.500000", 11), 0);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "1234.500000");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // The folders above this file do not exist, so no temporary file can be made beside it. The call
  // reports -1 and creates nothing, but the attempt is still recorded, with `ok` false.
  const std::string unwritable = dir + "/no/such/folder/file.dat";
  EXPECT_EQ(platform_replace_file(unwritable.c_str(), "1.0", 3), -1);
  EXPECT_FALSE(std::filesystem::exists(unwritable));

  ASSERT_EQ(host.files().size(), 2u);
  EXPECT_EQ(host.files()[0].path, path);
  EXPECT_EQ(host.files()[0].text, "1234.500000");
  EXPECT_TRUE(host.files()[0].ok);
  EXPECT_FALSE(host.files()[1].ok);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The process id keeps test programs running at the same time out of each other's folders.
// Whatever is already there is deleted first, so two folders in use at once within a process need
// different names.
fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A panel file as pilots keep them: window titles, a main panel with a
// background picture, a symbolic ident and keys the host has no use for, the
// speed card's window by number, a virtual-cockpit texture and sections of
// views that are not windows.
constexpr const char* kPilotsPanel = R"(// Vintra twin turboprop
[Window Titles]
Window00=Main Panel
Window01=Speed Card

[VIEWS]
VIEW_FORWARD_WINDOWS=MAIN_PANEL

[Window00]
file=vintra_main.bmp
size_mm=1024,768
position=7
visible=1
ident=MAIN_PANEL
window_size_ratio=1.000
background_color=0,0,0
zorder=0
gauge00=Vintra_V2!Vintra L-RPM, 100, 100, 200, 200
gauge01=Vintra_V2!Vintra R-RPM, 400, 100, 200

[Window01]
size_mm=242,649
position=2
visible=0
ident=10003
gauge00=Vintra_V2!Speed Card, 0, 0, 242, 649

[Vcockpit01]
Background_color=0,0,0
size_mm=512,512
visible=0
pixel_size=512,512
texture=$VC01
gauge00=Vintra_V2!Vintra warning_vc, 0, 0, 150
gauge01=Vintra_V2!Vintra L_Fuelquantity_VC, 200, 300, 150

[Default View]
X=0
Y=0
SIZE_X=8192
SIZE_Y=6144
)";

// A red picture as the simulator's panels keep their backgrounds: a 24-bit
// BMP, rows bottom up, each padded to four bytes.
void write_red_bmp(const fs::path& path, int width, int height) {
  // Three bytes a pixel, rounded up to a multiple of four: a width of 5 gives 15 bytes and a row
  // of 16, while 512 gives 1536 and needs no padding.
  const int row = (width * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header and the 40-byte picture header. The zero fill supplies the
  // header fields not set below, the high bytes of the 16-bit ones, the row padding and the blue
  // and green of each pixel.
  std::vector<unsigned char> file(54 + static_cast<std::size_t>(row) * height, 0);
  // BMP numbers are stored lowest byte first, whatever the machine's own order.
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);  // pixels start here
  put32(14, 40);  // header size
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;   // planes
  file[28] = 24;  // bits a pixel
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) file[54 + y * row + x * 3 + 2] = 255;  // B, G, R
  }
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is read back.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Reads, places and draws the pilots' panel with its main window's
// background in `picture`.
void expect_pilots_panel(const std::string& picture) {
  const fs::path dir = fresh_dir("pilots_panel");
  // The main panel's background, half the size_mm: positions scale by 0.5.
  if (fs::path(picture).extension() == ".png") {
    Image background(512, 384);
    cairo_t* cr = cairo_create(background.surface());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_TRUE(background.write_png((dir / picture).string()));
  } else {
    write_red_bmp(dir / picture, 512, 384);
  }
  const std::string file = (dir / "panel.cfg").string();
  std::string text = kPilotsPanel;
  // 15 is the length of `vintra_main.bmp`. The name must occur in the text, or `replace` would
  // throw on the position `find` returns.
  text.replace(text.find("vintra_main.bmp"), 15, picture);
  std::ofstream(file) << text;

  PanelConfig config;
  std::string error;
  ASSERT_TRUE(read_panel_config(file, config, error)) << error;
  // Window00, Window01 and Vcockpit01 become windows; the sections VIEWS and Default View do not.
  ASSERT_EQ(config.windows.size(), 3u);
  const PanelWindow& main = config.windows[0];
  EXPECT_EQ(main.title, "Main Panel");
  // An ident that is a word is kept as text, and the number stays at -1.
  EXPECT_EQ(main.ident_name, "MAIN_PANEL");
  EXPECT_EQ(main.ident, -1);
  EXPECT_EQ(main.background, (dir / picture).string());
  EXPECT_EQ(main.width, 512);
  EXPECT_EQ(config.windows[1].ident, 10003);
  EXPECT_EQ(config.windows[1].width, 0);  // size_mm alone: pixels as given
  const PanelWindow& cockpit = config.windows[2];
  EXPECT_TRUE(cockpit.virtual_cockpit);
  EXPECT_EQ(cockpit.title, "$VC01");
  EXPECT_EQ(cockpit.width, 512);
  EXPECT_EQ(cockpit.height, 512);

  Host host(paneltest::real_modules());
  place_panel(host, config);
  ASSERT_EQ(host.gauges().size(), 5u);
  const Placement& left = host.gauges()[0]->placement;
  // The first gauge stands at 100, 100 with size 200 by 200 in the file; at a scale of 0.5 that is
  // 50, 50 and 100 by 100. Comparing whole lists prints all five numbers when one differs.
  EXPECT_EQ((std::vector<int>{left.window, left.x, left.y, left.width, left.height}),
            (std::vector<int>{0, 50, 50, 100, 100}));
  EXPECT_EQ(host.gauges()[1]->placement.width, 100);
  EXPECT_EQ(host.gauges()[1]->placement.height, 0);  // keeps the picture's proportions
  // This window has no background picture to scale against, so the width stays at the 242 given.
  EXPECT_EQ(host.gauges()[2]->placement.width, 242);
  const Placement& fuel = host.gauges()[4]->placement;
  EXPECT_EQ((std::vector<int>{fuel.window, fuel.x, fuel.y}), (std::vector<int>{2, 200, 300}));

  // The background shows where no gauge covers it, at the frame's inside
  // corner (margin 12, title bar 24); the cockpit's frame is its texture's
  // size at least.
  host.tick();
  BitmapStore bitmaps;
  PanelRenderer renderer(bitmaps, &config);
  const Image& drawn = renderer.render(host);
  // The inside corner is at 24, 48: margin 12 and border 12 across, margin 12, title bar 24 and
  // border 12 down. This pixel lies 6 in from it, before the first gauge at 50, 50; the next check
  // takes the background's last pixel, 511, 383.
  EXPECT_EQ(drawn.pixel(30, 54), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(drawn.pixel(24 + 511, 48 + 383), (Rgba{255, 0, 0, 255}));
  // Three frames side by side, each 24 wider than its inside and with a gap of 12 before it: 12 +
  // 536 + 12 + 266 + 12 + 536 makes 1374.
  EXPECT_GE(drawn.width(), 12 + 536 + 12 + 242 + 24 + 12 + 536);
  fs::remove_all(dir);
}

TEST(PanelConfig, APanelFileAsPilotsWriteThem) {
  // A fatal check in the helper ends that one call, so the PNG is still tried after a failed BMP.
  for (const char* picture : {"vintra_main.bmp", "vintra_main.png"}) {
    SCOPED_TRACE(picture);
    expect_pilots_panel(picture);
  }
}

// The speed card's close box sends the window toggle with its window's
// identifier: that window leaves the picture, the others stay, and the same
// event opens it again. An identifier no window has changes nothing drawn.
TEST(PanelConfig, WindowToggleEventClosesAndOpensItsWindow) {
  std::istringstream in(
      "[Window Titles]\nWindow00=Card\nWindow01=Dial\n[Window00]\nident=10003\n"
      "gauge00=Vintra_V2!Speed Card, 0, 0\n[Window01]\ngauge00=Vintra_V2!Vintra L-RPM, 0, 0\n");
  PanelConfig config;
  std::string error;
  ASSERT_TRUE(parse_panel_config(in, config, error)) << error;
  Host host(paneltest::real_modules());
  place_panel(host, config);
  host.tick();
  BitmapStore bitmaps;
  PanelRenderer renderer(bitmaps, &config);
  // Takes every second pixel of every second row and copies the values, so that pictures from
  // different moments can be compared after further renders.
  auto picture = [&] {
    const Image& drawn = renderer.render(host);
    std::vector<Rgba> pixels;
    for (int y = 0; y < drawn.height(); y += 2) {
      for (int x = 0; x < drawn.width(); x += 2) pixels.push_back(drawn.pixel(x, y));
    }
    return pixels;
  };
  const std::vector<Rgba> open = picture();
  const PanelRenderer::Frame& card = renderer.frames()[0];
  const PanelRenderer::Frame& dial = renderer.frames()[1];
  // 30 down is below the title bar of 24, and 4 across is within the border, so this spot belongs
  // to the frame and no gauge covers it.
  const Rgba card_inside = renderer.render(host).pixel(card.x + 4, card.y + 30);
  ASSERT_EQ(card.ident, 10003);
  const Rgba dial_inside = renderer.render(host).pixel(dial.x + 4, dial.y + 30);
  const Rgba between = renderer.render(host).pixel(0, 0);
  // The corner pixel lies in the margin and gives the colour between windows. If the card had the
  // same colour, the later checks that it is gone would prove nothing.
  ASSERT_NE(card_inside, between);

  host.click(*host.gauges()[0], 240, 25);  // the close box
  EXPECT_TRUE(host.window_closed(10003));
  host.tick();
  const std::vector<Rgba> closed = picture();
  EXPECT_NE(closed, open);
  // Border and centre both show the colour between windows, so the frame goes as well as the gauge
  // in it. The dial is then checked at its old place: closing a window does not move the others.
  EXPECT_EQ(renderer.render(host).pixel(card.x + 4, card.y + 30), between);
  EXPECT_EQ(renderer.render(host).pixel(card.x + card.width / 2, card.y + card.height / 2),
            between);
  EXPECT_EQ(renderer.render(host).pixel(dial.x + 4, dial.y + 30), dial_inside);

  // Sent straight to the host, as no gauge here has this identifier. The event is a toggle, so
  // sending it a second time below puts that identifier back as it was.
  host.serve_key_event(66506, 4242, KeyVia::Trigger);  // no such window
  EXPECT_EQ(picture(), closed);
  host.serve_key_event(66506, 4242, KeyVia::Trigger);
  host.toggle_window(10003);
  EXPECT_FALSE(host.window_closed(10003));
  EXPECT_EQ(renderer.render(host).pixel(card.x + 4, card.y + 30), card_inside);
  EXPECT_NE(picture(), closed);
}

// A title in the simulator's code page is drawn, and the gauges after it.
TEST(PanelConfig, TitlesAndStringsInTheCodePageAreDrawn) {
  // Builds a new host and renderer for each title, so that the title is the one thing that differs
  // between two results.
  auto render = [](const std::string& title) {
    std::istringstream in("[Window Titles]\nWindow00=" + title +
                          "\n[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 0, 0\n");
    PanelConfig config;
    std::string error;
    EXPECT_TRUE(parse_panel_config(in, config, error)) << error;
    Host host(paneltest::real_modules());
    place_panel(host, config);
    host.sim().set_float(700, 1850);
    host.tick();
    BitmapStore bitmaps;
    PanelRenderer renderer(bitmaps, &config);
    std::vector<Rgba> below_title;  // the window's inside, under its title bar
    const Image& picture = renderer.render(host);
    // Row 48 is the first under the title bar and its border, so the differing title text stays
    // out of the comparison.
    for (int y = 48; y < picture.height(); y += 3) {
      for (int x = 0; x < picture.width(); x += 3) below_title.push_back(picture.pixel(x, y));
    }
    return below_title;
  };
  const std::vector<Rgba> plain = render("Helice");
  // 0xe9 is an accented e in the Windows code page but not valid UTF-8 before an `l`. Invalid text
  // puts a cairo context into an error state in which later drawing does nothing, so equal pixels
  // show that the gauge was still drawn. Comparing inside EXPECT_TRUE avoids printing thousands of
  // pixels on a failure.
  EXPECT_TRUE(plain == render("H\xe9lice"));

  // A string element's text in the code page, and the needle drawn after it.
  Host host(paneltest::real_modules());
  PlacedGauge& rpm = host.place("Vintra L-RPM");
  host.tick();
  BitmapStore bitmaps;
  // The text is overwritten in the gauge's own buffer, so a replacement has to fit it with its
  // closing zero. There is no tick between the changes and the renders, so the gauge cannot put
  // its own text back.
  char* text = rpm.elements[1].element->text;
  std::strcpy(text, "12\xb0");
  const Image coded = render_gauge(rpm, bitmaps);
  std::strcpy(text, "12o");
  const Image ascii = render_gauge(rpm, bitmaps);
  const panel::Element& string = *rpm.elements[1].element;
  // Outside the string's box the two pictures must agree pixel for pixel, which covers the needle
  // drawn after the text. Inside it the characters differ, so the test asks for more than 100
  // bright pixels as proof that the coded text was drawn at all.
  int differing_outside = 0, lit_inside = 0;
  for (int y = 0; y < coded.height(); ++y) {
    for (int x = 0; x < coded.width(); ++x) {
      const bool inside =
          x >= string.position.x && x < string.position.x + string.string.box_width &&
          y >= string.position.y && y < string.position.y + string.string.box_height;
      if (inside) lit_inside += coded.pixel(x, y).r > 200;
      if (!inside) differing_outside += !(coded.pixel(x, y) == ascii.pixel(x, y));
    }
  }
  EXPECT_EQ(differing_outside, 0);
  EXPECT_GT(lit_inside, 100);
}

// Without its bitmap sizes every gauge would be 0x0 and every click miss.
TEST(Resources, AMissingOrGarbageTableIsAnErrorNamingTheFile) {
  const fs::path dir = fresh_dir("resources_table");
  const std::string table = (dir / "resources.tsv").string();
  const std::pair<const char*, std::string> cases[] = {
      {nullptr, "cannot read " + table + ": No such file or directory"},
      {"module\tid\twidth\theight\tcontent\n", table + ": the table holds no bitmap sizes"},
      {"module\tid\twidth\theight\tcontent\nVintra_V2\t1000\t1017\t61\tstrip\n\x89PNG garbage\n",
       table + ":3: expected a module, a resource id, a width and a height"},
      {"Vintra_V2\t1000\twide\t61\n", table + ":1: expected"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    fs::remove(table);
    if (text != nullptr) std::ofstream(table) << text;
    try {
      // The table is read while the host is constructed, so the error comes from the constructor
      // and no module has to be loaded.
      Host host(HostOptions{.modules_dir = dir.string(), .root_dir = "."});
      ADD_FAILURE() << "the host started";
    } catch (const HostError& e) {
      // `rfind` from position 0 matches only at the start, so the message must begin as given and
      // may go on with more detail.
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
  fs::remove_all(dir);
}

// A module file cut short fails to load like any other broken module, where
// the system loader would fault on the missing pages.
// Every gauge of the catalogue that names its elements has as many elements
// as names, and every gauge the modules hold is in the catalogue.
TEST(GaugeCatalog, ElementNamesCoverEachGaugesChain) {
  Host host(paneltest::real_modules());
  int named = 0;
  for (std::string_view module : kModuleNames) {
    for (panel::GaugeHeader* gauge : host.load_module(module).gauges()) {
      SCOPED_TRACE(gauge->name);
      const CatalogEntry* entry = catalog_find(gauge->name);
      // Fatal, because the entry is dereferenced on the next line.
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->module, module);
      // An entry without element names has nothing to compare and is left out of the count.
      if (entry->elements.empty()) continue;
      ++named;
      // The gauge is placed to get its element chain, and the length of that chain is compared
      // with the number of names.
      EXPECT_EQ(host.place(std::string(module) + "!" + gauge->name).elements.size(),
                entry->elements.size());
    }
  }
  // Without this total of 35 the test would also pass if the names were missing from the
  // catalogue, since entries without names are skipped.
  EXPECT_EQ(named, 31 + 3 + 1);  // every gauge of the three modules
}

TEST(ModuleLoader, ATruncatedModuleFileDoesNotLoad) {
  const fs::path real = fs::path(PANEL_MODULES_DIR) / "Vintra_V2.so";
  // Where the loaded segments end; what follows (symbols, debugging data) the
  // loader does not read.
  uintmax_t loaded_end = 0;
  {
    std::ifstream in(real, std::ios::binary);
    // The file is read through the 64-bit ELF structures directly, so the module must be a 64-bit
    // one in this machine's byte order. The header says where the segment table starts and how
    // many entries it has.
    Elf64_Ehdr header{};
    in.read(reinterpret_cast<char*>(&header), sizeof header);
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    in.read(reinterpret_cast<char*>(segments.data()),
            static_cast<std::streamsize>(segments.size() * sizeof(Elf64_Phdr)));
    for (const Elf64_Phdr& segment : segments) {
      if (segment.p_type == PT_LOAD) {
        // The size in the file counts here, not the size in memory: zero-initialised data takes
        // memory but no bytes of the file. The furthest end is kept, so the order of the segments
        // does not matter.
        loaded_end = std::max<uintmax_t>(loaded_end, segment.p_offset + segment.p_filesz);
      }
    }
  }
  // Makes sure each size below really cuts into loaded data and that half the length lies beyond
  // 4096. It also stops the test if the headers could not be read and the end stayed at 0.
  ASSERT_GT(loaded_end, 8192u);
  // An empty file, one cut inside the 64-byte ELF header, the header without its segment table,
  // 4096 bytes, half the loaded data, and one byte too few.
  for (const uintmax_t keep : {uintmax_t{0}, uintmax_t{40}, uintmax_t{64}, uintmax_t{4096},
                               loaded_end / 2, loaded_end - 1}) {
    SCOPED_TRACE(keep);
    const fs::path dir = fresh_dir("truncated_module_" + std::to_string(keep));
    // The host does not start without this table, so it is copied whole and the module is the one
    // broken file in the folder.
    fs::copy_file(fs::path(PANEL_MODULES_DIR) / "resources.tsv", dir / "resources.tsv");
    fs::copy_file(real, dir / "Vintra_V2.so");
    fs::resize_file(dir / "Vintra_V2.so", keep);
    // Constructed outside the `try`, so a host that fails to start is not mistaken for the refused
    // module.
    Host host(HostOptions{.modules_dir = dir.string(), .root_dir = "."});
    try {
      host.load_module("Vintra_V2");
      ADD_FAILURE() << "a truncated module loaded";
    } catch (const HostError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cannot load module Vintra_V2: ", 0), 0u) << e.what();
    }
    fs::remove_all(dir);
  }
  std::string error;
  // The intact module must pass the check, or a check that refused everything would satisfy the
  // loop above.
  EXPECT_TRUE(LoadedModule::check_elf_file(real.string(), error)) << error;
}

}  // namespace
