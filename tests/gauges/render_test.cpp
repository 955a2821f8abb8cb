// The art and the renderer: every bitmap a gauge names exists at its listed
// size; needles point at their table points and interpolate between them;
// hidden elements stay undrawn; drums, sliders, icons, strings, the sprite
// and night lighting draw where and as they should; scripts write pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "art/dial_scales.h"
#include "core/element_geometry.h"
#include "host/panel/gauge_catalog.h"
#include "host/render/render.h"
#include "host/script/script.h"
#include "support.h"

namespace {

using namespace panelhost;
using panel::Element;
using panel::ElementKind;

constexpr double kPi = std::numbers::pi;

void place_everything(Host& host) {
  for (std::string_view module : kModuleNames) {
    for (panel::GaugeHeader* gauge : host.load_module(module).gauges()) {
      host.place(std::string(module) + "!" + gauge->name);
    }
  }
}

int brightness(Rgba p) { return (p.r + p.g + p.b) * p.a / 255 / 3; }

// Every bitmap that any element of any gauge names exists at the size the
// resource table gives it, moving images have their window (id + 1) and
// sprites theirs (id + 3); and every listed resource has its picture.
TEST(Art, EveryElementsBitmapExistsAtItsListedSize) {
  Host host(paneltest::real_modules());
  place_everything(host);
  BitmapStore bitmaps;
  auto check = [&](const PlacedGauge& g, int32_t id, const std::string& what) {
    const Image* image = bitmaps.find(*g.module, id);
    const panel::PixelSize size = host.resources().size(g.module->name(), id);
    ASSERT_NE(image, nullptr) << g.name << ": " << what << " " << id;
    EXPECT_GT(size.width, 0) << g.name << ": " << id << " is not in the resource table";
    EXPECT_EQ(image->width(), size.width) << g.name << ": " << id;
    EXPECT_EQ(image->height(), size.height) << g.name << ": " << id;
  };
  int elements = 0;
  for (const auto& g : host.gauges()) {
    for (const ElementState& s : g->elements) {
      const Element& e = *s.element;
      ++elements;
      if (e.kind == ElementKind::String) continue;
      check(*g, e.resource_id, "bitmap");
      if (e.kind == ElementKind::Moving) check(*g, e.resource_id + 1, "window");
      if (e.kind == ElementKind::Sprite) check(*g, e.resource_id + kSpriteWindowOffset, "window");
    }
  }
  EXPECT_GE(elements, 35);

  std::ifstream table(PANEL_SOURCE_DIR "/art/resources.tsv");
  std::string line;
  std::getline(table, line);  // header
  int listed = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string module, id;
    std::getline(fields, module, '\t');
    std::getline(fields, id, '\t');
    const Image png =
        Image::read_png(std::string(PANEL_MODULES_DIR) + "/" + module + ".res/" + id + ".png");
    const panel::PixelSize size = host.resources().size(module, std::stoi(id));
    EXPECT_EQ(png.width(), size.width) << module << " " << id;
    EXPECT_EQ(png.height(), size.height) << module << " " << id;
    ++listed;
  }
  EXPECT_EQ(listed, 80);
}

// The dial faces are drawn from the same tables the needles carry.
TEST(Art, DialScalesAreTheNeedlesOwnTables) {
  Host host(paneltest::real_modules());
  place_everything(host);
  int needles = 0;
  for (const auto& g : host.gauges()) {
    const Element& face = *g->elements[0].element;
    for (const ElementState& s : g->elements) {
      const Element& e = *s.element;
      if (e.kind != ElementKind::Needle || e.table_count == 0) continue;
      // The wiper arm turns over the windshield, which has no scale.
      if (g->name == "Vintra wiper") continue;
      const art::DialScale* scale = nullptr;
      for (const art::DialScale& candidate : art::kDialScales) {
        if (candidate.module == g->module->name() && candidate.face_id == face.resource_id &&
            candidate.needle_position.x == e.position.x &&
            candidate.needle_position.y == e.position.y) {
          scale = &candidate;
        }
      }
      ASSERT_NE(scale, nullptr) << g->name << ": no face scale for its needle";
      EXPECT_EQ(scale->needle_id, e.resource_id) << g->name;
      ASSERT_EQ(scale->table.size(), e.table_count) << g->name;
      for (uint32_t i = 0; i < e.table_count; ++i) {
        EXPECT_EQ(scale->table[i].value, e.table[i].value) << g->name << " entry " << i;
        EXPECT_EQ(scale->table[i].point.x, e.table[i].point.x) << g->name << " entry " << i;
        EXPECT_EQ(scale->table[i].point.y, e.table[i].point.y) << g->name << " entry " << i;
      }
      ++needles;
    }
  }
  EXPECT_GE(needles, 2);  // at least the two propeller RPM needles
}

Element needle_of(const art::DialScale& s) {
  return {.kind = ElementKind::Needle,
          .resource_id = s.needle_id,
          .position = s.needle_position,
          .pivot = s.needle_id == 3064   ? panel::PixelPoint{3, 7}
                   : s.needle_id == 2006 ? panel::PixelPoint{0, 1}
                                         : panel::PixelPoint{7, 7},
          .draw_flags = 0x4083,
          .table = s.table.data(),
          .table_count = static_cast<uint32_t>(s.table.size())};
}

// At every table value of every dial the needle's own axis, carried as far
// as the entry's point, lands on that point.
TEST(NeedleGeometry, PointsAtEveryTableEntry) {
  for (const art::DialScale& s : art::kDialScales) {
    const Element needle = needle_of(s);
    for (const panel::NonlinearityEntry& entry : s.table) {
      const double dx = entry.point.x - needle.position.x;
      const double dy = entry.point.y - needle.position.y;
      const double length = std::hypot(dx, dy);
      const panel::Affine t = needle_transform(needle, entry.value);
      const double ax = needle.pivot.x + 0.5 + length;
      const double ay = needle.pivot.y + 0.5;
      EXPECT_NEAR(t.map_x(ax, ay), entry.point.x + 0.5, 1.0) << s.face_id << " at " << entry.value;
      EXPECT_NEAR(t.map_y(ax, ay), entry.point.y + 0.5, 1.0) << s.face_id << " at " << entry.value;
      // The pivot pixel stays on the position pixel.
      EXPECT_NEAR(t.map_x(needle.pivot.x + 0.5, ay), needle.position.x + 0.5, 1e-9);
      EXPECT_NEAR(t.map_y(needle.pivot.x + 0.5, ay), needle.position.y + 0.5, 1e-9);
    }
  }
}

TEST(NeedleGeometry, InterpolatesBetweenEntriesAndHoldsAtTheEnds) {
  const art::DialScale& rpm = art::kDialScales[0];
  const Element n = needle_of(rpm);
  const double a1000 = needle_angle(n, 1000);
  const double a1400 = needle_angle(n, 1400);
  EXPECT_NEAR(needle_angle(n, 1200), (a1000 + a1400) / 2, 1e-12);
  EXPECT_NEAR(needle_angle(n, 1100), a1000 + (a1400 - a1000) / 4, 1e-12);
  // 0 lies at the lower left and 400 at the upper left: the needle turns
  // clockwise through the left, not the long way round.
  EXPECT_GT(needle_angle(n, 400), needle_angle(n, 0));
  EXPECT_LT(needle_angle(n, 400) - needle_angle(n, 0), kPi / 2);
  EXPECT_EQ(needle_angle(n, 2500), needle_angle(n, 2200));
  EXPECT_EQ(needle_angle(n, -50), needle_angle(n, 0));
  EXPECT_EQ(needle_angle(n, std::nan("")), needle_angle(n, 0));

  // The external-tank table runs from 100 down to 0.
  const panel::NonlinearityEntry* ext = art::scales::kFuelQtyExt;
  const panel::PixelPoint at{80, 150};
  EXPECT_NEAR(needle_angle(at, ext, 3, 50), 0, 1e-12);  // straight right
  EXPECT_NEAR(needle_angle(at, ext, 3, 75),
              (needle_angle(at, ext, 3, 100) + needle_angle(at, ext, 3, 50)) / 2, 1e-12);
  EXPECT_EQ(needle_angle(at, ext, 3, 120), needle_angle(at, ext, 3, 100));
  EXPECT_EQ(needle_angle(at, ext, 3, -5), needle_angle(at, ext, 3, 0));

  // Without a table the value is the angle in degrees.
  EXPECT_NEAR(needle_angle(at, nullptr, 0, 90), kPi / 2, 1e-12);
  EXPECT_NEAR(needle_angle(at, nullptr, 0, -40), -40 * kPi / 180, 1e-12);
}

// On the rendered propeller RPM dial the needle lies along the ray from its
// centre towards the table point of the value shown, and nowhere else.
TEST(Render, RpmNeedleOnTheRenderedDial) {
  Host host(paneltest::real_modules());
  PlacedGauge& g = host.place("Vintra L-RPM");
  BitmapStore bitmaps;
  struct Case {
    double rpm;
    panel::PixelPoint point;  // the table point the needle must cover
  };
  for (const Case& c : {Case{1400, {214, 39}}, Case{1900, {275, 128}}, Case{800, {89, 39}}}) {
    host.sim().set_float(700, c.rpm);
    host.tick();
    const Image image = render_gauge(g, bitmaps);
    const Image face = Image::read_png(PANEL_MODULES_DIR "/Vintra_V2.res/1072.png");
    const double cx = 152.5, cy = 151.5;
    const double dx = c.point.x + 0.5 - cx, dy = c.point.y + 0.5 - cy;
    const double len = std::hypot(dx, dy);
    for (double r : {40.0, 70.0, 100.0}) {
      const int x = static_cast<int>(cx + dx / len * r);
      const int y = static_cast<int>(cy + dy / len * r);
      EXPECT_GT(brightness(image.pixel(x, y)), 200) << c.rpm << " at r " << r;
      // Eight pixels to the side of the needle the face shows unchanged.
      const int sx = static_cast<int>(cx + dx / len * r - dy / len * 8);
      const int sy = static_cast<int>(cy + dy / len * r + dx / len * 8);
      EXPECT_EQ(image.pixel(sx, sy), face.pixel(sx, sy)) << c.rpm << " beside r " << r;
    }
  }
}

// A small synthetic gauge on the fixture module, with bitmaps of its own.
class FixtureRender : public ::testing::Test {
 protected:
  FixtureRender() : host_(paneltest::fixture_modules()) {
    gauge_ = &host_.place("FixturePanel!Fixture Elements");
    bitmaps_.put("FixturePanel", 2, solid(100, 100, {0, 0, 255}));   // blue face
    bitmaps_.put("FixturePanel", 3, solid(40, 3, {255, 255, 255}));  // needle
    bitmaps_.put("FixturePanel", 4, solid(10, 10, {255, 0, 0}));     // slider
    bitmaps_.put("FixturePanel", 5, solid(10, 10, {0, 255, 0}));     // icon
  }

  static Image solid(int w, int h, Rgba c) {
    Image image(w, h);
    cairo_t* cr = cairo_create(image.surface());
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return image;
  }

  Image render(const RenderOptions& options = {}) {
    return render_gauge(*gauge_, bitmaps_, options);
  }

  Host host_;
  PlacedGauge* gauge_;
  BitmapStore bitmaps_;
};

constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBoxBlack{0, 0, 0, 255};  // the fixture string's box at (0,0), 50 x 20

// The slider's callbacks return twice their tokens; with scale 1 the image
// moves that many pixels on each axis.
TEST_F(FixtureRender, SliderDisplacedByValueTimesScale) {
  host_.sim().set_float(12, 15);  // x: 30 pixels
  host_.sim().set_float(13, 30);  // y: 60 pixels
  host_.tick();
  const Image image = render();
  EXPECT_EQ(image.pixel(30, 60), kRed);
  EXPECT_EQ(image.pixel(39, 69), kRed);
  EXPECT_EQ(image.pixel(29, 60), kBlue);
  EXPECT_EQ(image.pixel(40, 69), kBlue);
  EXPECT_EQ(image.pixel(5, 5), kBoxBlack);  // not where it started
}

// Without the smoothing flag a slider moves by whole pixels; with it, a
// half-pixel offset blends the edge pixel.
TEST_F(FixtureRender, SmoothingFlagDrawsFractionalOffsets) {
  Element& slider = *gauge_->elements[3].element;
  host_.sim().set_float(12, 5.2);  // x value 10.4
  host_.sim().set_float(13, 20);   // y value 40
  host_.tick();
  const Image whole = render();
  EXPECT_EQ(whole.pixel(10, 45), kRed);
  EXPECT_EQ(whole.pixel(20, 45), kBlue);
  slider.draw_flags |= panel::kDrawSmooth;
  const Image smooth = render();
  const Rgba edge = smooth.pixel(10, 45);
  EXPECT_GT(edge.r, 60);
  EXPECT_LT(edge.r, 200);
  EXPECT_GT(edge.b, 60);
  slider.draw_flags &= ~panel::kDrawSmooth;
}

// The icon starts hidden and is not drawn; shown, its image appears; a
// needle without a table turns by its value in degrees.
TEST_F(FixtureRender, HiddenElementsAreNotDrawnAndTablelessNeedlesTurnByDegrees) {
  host_.sim().set_float(12, 30);  // slider out of the way
  host_.sim().set_float(13, 30);
  host_.sim().set_float(11, 45);  // needle value 90: straight down from (50,50)
  host_.tick();
  Image image = render();
  EXPECT_EQ(image.pixel(5, 5), kBoxBlack);  // the hidden icon leaves the string box
  EXPECT_EQ(image.pixel(50, 80), kWhite);
  EXPECT_EQ(image.pixel(80, 50), kBlue);
  gauge_->elements[4].element->draw_flags &= ~panel::kDrawHidden;
  image = render();
  EXPECT_EQ(image.pixel(5, 5), kGreen);
  // An icon value selects the image: value 2 is resource 5 + 2, which the
  // fixture lacks, so nothing is drawn; a negative value draws nothing.
  host_.sim().set_float(14, 1);
  host_.tick();
  EXPECT_EQ(render().pixel(5, 5), kBoxBlack);
  host_.sim().set_float(14, -1);
  host_.tick();
  EXPECT_EQ(render().pixel(5, 5), kBoxBlack);
}

// Night lighting dims everything but bright elements.
TEST_F(FixtureRender, NightDimsAllButBrightElements) {
  host_.sim().set_float(12, 30);
  host_.sim().set_float(13, 30);
  host_.tick();
  EXPECT_EQ(render().pixel(65, 65), kRed);
  const Image night = render({.night = true, .night_level = 0.5});
  EXPECT_NEAR(night.pixel(90, 10).b, 128, 1);  // the face, flags 0x3
  EXPECT_NEAR(night.pixel(65, 65).r, 128, 1);  // the slider, flags 0x3
  Element& slider = *gauge_->elements[3].element;
  slider.draw_flags |= panel::kDrawBright;
  EXPECT_EQ(render({.night = true, .night_level = 0.5}).pixel(65, 65), kRed);
  slider.draw_flags &= ~panel::kDrawBright;
}

Element face_image(int32_t id, uint32_t flags) {
  return {.kind = ElementKind::Static, .resource_id = id, .draw_flags = flags};
}

// A gauge of the caller's making on a real module, for the art of gauges
// whose own elements are still to come.
struct SyntheticGauge {
  SyntheticGauge(Host& host, std::string_view module, panel::PixelSize size) {
    gauge.module = &host.load_module(module);
    gauge.size = size;
  }
  void add(Element& e, double value = 0, double value_y = 0, double rotation = 0) {
    gauge.elements.push_back(
        {.element = &e, .value = value, .value_y = value_y, .value_rotation = rotation});
  }
  PlacedGauge gauge;
};

// The totalizer's drums reading 1234 show the strip glyphs of 1, 2, 3 and 4:
// drum value d places the strip 69 * (10 - d) pixels up, where its glyph
// (10 - d) % 10... counting 0, 9, 8, ..., 1, 0 from the top... is d.
TEST(Render, TotalizerDrumsShowTheirDigits) {
  Host host(paneltest::real_modules());
  SyntheticGauge synthetic(host, "Vintra_V2", {477, 466});
  BitmapStore bitmaps;
  Element face = face_image(4006, 0x4003);
  struct Drum {
    int32_t id;
    int x;
    int digit;
  };
  constexpr Drum kDrums[] = {{4060, 116, 1}, {4050, 181, 2}, {4040, 245, 3}, {4024, 309, 4}};
  std::vector<Element> drums;
  for (const Drum& d : kDrums) {
    drums.push_back({.kind = ElementKind::Moving,
                     .resource_id = d.id,
                     .position = {d.x, 185},
                     .draw_flags = 0x4003,
                     .source = {.minimum = 0, .maximum = 0},
                     .source_y = {.minimum = 10.0, .maximum = 0.0}});
  }
  synthetic.add(face);
  for (std::size_t i = 0; i < drums.size(); ++i) synthetic.add(drums[i], 0, kDrums[i].digit);
  const Image image = render_gauge(synthetic.gauge, bitmaps);
  const Image* strip = bitmaps.find(*synthetic.gauge.module, 4024);
  ASSERT_NE(strip, nullptr);
  // The strip's glyph for digit d is glyph k = 10 - d (d > 0) counted from
  // the top; glyphs 0 and 10 are both 0.
  auto glyph_matches = [&](int drum_x, int k) {
    int mismatched = 0;
    for (int y = 4; y < 59; ++y) {  // clear of the window's rounded corners
      for (int x = 4; x < 36; ++x) {
        mismatched += !(image.pixel(drum_x + x, 185 + y) == strip->pixel(x, 69 * k + y));
      }
    }
    return mismatched;
  };
  for (const Drum& d : kDrums) {
    EXPECT_EQ(glyph_matches(d.x, 10 - d.digit), 0) << "drum at " << d.x;
    EXPECT_GT(glyph_matches(d.x, 10 - d.digit - 1), 100) << "drum at " << d.x;
  }
  // Both ends of the strip carry a 0; no other glyph looks like it.
  int same = 0;
  for (int y = 0; y < 63; ++y) {
    for (int x = 0; x < 40; ++x) same += strip->pixel(x, y) == strip->pixel(x, 690 + y);
  }
  EXPECT_EQ(same, 40 * 63);
}

// The flap label strip: flaps up (value 16384) shows UP at the bottom of the
// strip, full flaps (0) shows 2 at its top; outside the window nothing of
// the strip is drawn.
TEST(Render, FlapStripSeenThroughItsWindow) {
  Host host(paneltest::real_modules());
  BitmapStore bitmaps;
  SyntheticGauge synthetic(host, "Vintra_V2", {91, 145});
  Element face = face_image(3026, 0x4003);
  Element strip{.kind = ElementKind::Moving,
                .resource_id = 3032,
                .position = {16, 62},
                .draw_flags = 0x4003,
                .source = {.minimum = 0, .maximum = 0},
                .source_y = {.minimum = 0, .maximum = 16384}};
  synthetic.add(face);
  synthetic.add(strip, 0, 16384);
  const Image* label = bitmaps.find(*synthetic.gauge.module, 3032);
  const Image up = render_gauge(synthetic.gauge, bitmaps);
  const Image* face_image = bitmaps.find(*synthetic.gauge.module, 3026);
  for (int y = 0; y < 47; ++y) {
    EXPECT_EQ(up.pixel(16 + 30, 62 + y), label->pixel(30, 88 + y));
  }
  EXPECT_EQ(up.pixel(46, 61), face_image->pixel(46, 61));
  EXPECT_EQ(up.pixel(46, 109), face_image->pixel(46, 109));
  synthetic.gauge.elements[1].value_y = 0;
  const Image full = render_gauge(synthetic.gauge, bitmaps);
  for (int y = 0; y < 47; ++y) EXPECT_EQ(full.pixel(46, 62 + y), label->pixel(30, y));
}

// The standby sphere lies under the bezel, centred on its texture centre,
// moved 2.8 pixels per unit of pitch and clipped to its window.
TEST(Render, StandbySphereUnderTheBezel) {
  Host host(paneltest::real_modules());
  BitmapStore bitmaps;
  SyntheticGauge synthetic(host, "QMRT_KX4_STBY_AI", {362, 375});
  Element bezel = face_image(255, 0x11);
  Element sphere{.kind = ElementKind::Sprite,
                 .resource_id = 4096,
                 .position = {47, 68},
                 .pivot = {166, 167},
                 .draw_flags = 0x11,
                 .source = {.scale = 1.0},
                 .source_y = {.scale = 2.8},
                 .source_rotation = {.scale = -1.0},
                 .texture_scale_x = 0.65f,
                 .texture_scale_y = 0.65f};
  synthetic.add(bezel);
  synthetic.add(sphere);
  const Image level = render_gauge(synthetic.gauge, bitmaps);
  const Image* bezel_image = bitmaps.find(*synthetic.gauge.module, 255);
  // Sky above the horizon, ground below (clear of the aircraft symbol).
  EXPECT_GT(brightness(level.pixel(140, 130)), 100);
  EXPECT_LT(brightness(level.pixel(140, 215)), 40);
  EXPECT_EQ(level.pixel(20, 200), bezel_image->pixel(20, 200));  // the bezel over it
  synthetic.gauge.elements[1].value_y = 15;                      // 42 pixels down
  const Image pitched = render_gauge(synthetic.gauge, bitmaps);
  EXPECT_GT(brightness(pitched.pixel(140, 195)), 100);
  // Turned a quarter: the horizon runs vertically through the centre.
  synthetic.gauge.elements[1].value_y = 0;
  synthetic.gauge.elements[1].value_rotation = -90;  // 90 degrees clockwise
  const Image banked = render_gauge(synthetic.gauge, bitmaps);
  EXPECT_NE(brightness(banked.pixel(120, 215)) > 100, brightness(banked.pixel(215, 215)) > 100);
}

// The readout string prints its text in its box in the foreground colour.
TEST(Render, StringTextInItsBox) {
  Host host(paneltest::real_modules());
  PlacedGauge& g = host.place("Vintra L-RPM");
  BitmapStore bitmaps;
  host.sim().set_float(700, 0);
  host.tick();
  auto lit_pixels = [](const Image& image) {
    int lit = 0;
    for (int y = 195; y < 245; ++y) {
      for (int x = 80; x < 230; ++x) {
        const Rgba p = image.pixel(x, y);
        lit += p.r > 200 && p.g > 200 && p.b > 150;
      }
    }
    return lit;
  };
  const int zeros = lit_pixels(render_gauge(g, bitmaps));
  EXPECT_GT(zeros, 400);
  g.elements[1].element->text[0] = '\0';
  EXPECT_EQ(lit_pixels(render_gauge(g, bitmaps)), 0);
}

// Script lines write pictures of the panel and of one gauge; a picture that
// cannot be written stops the script with a status of its own.
TEST(Render, ScriptRenderCommands) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  Host host(paneltest::real_modules());
  std::ostringstream trace, errors;
  ScriptRunner runner(host, trace, errors);
  ScriptPictures pictures;
  runner.set_pictures(&pictures);
  runner.set_picture_dir(dir.string());
  std::istringstream script(
      "gauge \"Vintra L-RPM\"\ngauge \"Vintra R-RPM\"\nset 700 1850\ntick\n"
      "render \"panel.png\"\nrender \"Vintra L-RPM\" \"left.png\"\n");
  EXPECT_EQ(runner.run(script), kExitPassed) << errors.str();
  const Image panel = Image::read_png((dir / "panel.png").string());
  const Image left = Image::read_png((dir / "left.png").string());
  EXPECT_GT(panel.width(), 602);
  EXPECT_EQ(left.width(), 301);
  EXPECT_EQ(left.height(), 301);
  std::istringstream bad("render \"" + (dir / "missing" / "x.png").string() + "\"\n");
  EXPECT_EQ(runner.run(bad), kExitPictureNotWritten);
  EXPECT_NE(errors.str().find("cannot write the picture"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
