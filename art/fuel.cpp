// The fuel control panel, the starter panel and the fuel totalizer, with the
// switch, guard, lamp, knob and drum pictures drawn over them. Switch bases
// and labels on the faces sit at the centres of the icon elements that show
// the switches (Vintra Fuel Panel, Vintra Starter Panel, Fueltotalizer).
#include <string>
#include <tuple>
#include <utility>

#include "art/art.h"

namespace art {
namespace {

void switch_base(cairo_t* cr, double cx, double cy) {
  fill_circle(cr, cx, cy, 13, {0.10, 0.10, 0.11});
  fill_shaded_circle(cr, cx, cy, 9, kMetal);
}

void fuel_face(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 12, kPanelGrey);
  set(cr, kWhite);
  cairo_set_line_width(cr, 1.5);
  // MAIN TANK groups, boost pumps 2 and 1 (LH) and 1 and 2 (RH).
  rounded_rect(cr, 20, 8, 130, 172, 8);
  rounded_rect(cr, 282, 8, 130, 172, 8);
  // EXT. TANK groups: transfer switch and lamp.
  rounded_rect(cr, 78, 190, 115, 112, 8);
  rounded_rect(cr, 226, 190, 122, 112, 8);
  cairo_stroke(cr);
  text(cr, "MAIN TANK", 85, 20, 12, kWhite);
  text(cr, "MAIN TANK", 347, 20, 12, kWhite);
  text(cr, "BOOST PUMP", 85, 170, 10, kWhite);
  text(cr, "BOOST PUMP", 347, 170, 10, kWhite);
  for (auto [x, y, n] : {std::tuple{49.5, 99.0, "2"}, std::tuple{109.5, 100.0, "1"},
                         std::tuple{314.5, 104.0, "1"}, std::tuple{372.5, 105.0, "2"}}) {
    switch_base(cr, x, y);
    text(cr, "ON", x, y - 50, 9, kWhite);
    text(cr, "OFF", x, y + 50, 9, kWhite);
    text(cr, n, x + 22, y, 11, kWhite);
  }
  text(cr, "EXT. TANK", 135.5, 200, 11, kWhite);
  text(cr, "EXT. TANK", 287, 200, 11, kWhite);
  // Transfer switches, labelled on their right.
  for (auto [x, y, side] : {std::tuple{164.5, 264.0, 1.0}, std::tuple{252.5, 265.0, 1.0}}) {
    switch_base(cr, x, y);
    text(cr, "PUMP ON", x + side * 31, y - 30, 7, kWhite);
    text(cr, "OFF", x + side * 27, y, 8, kWhite);
    text(cr, "TEST", x + side * 27, y + 30, 8, kWhite);
  }
  for (auto [x, y] : {std::pair{107.0, 265.5}, std::pair{313.0, 268.5}}) {
    fill_circle(cr, x, y, 17, kBezel);
    fill_circle(cr, x, y, 13, {0.05, 0.22, 0.08});
  }
  // LP cocks, each under its guard; the levers' bases.
  for (auto [x, y] : {std::pair{175.5, 58.5}, std::pair{255.5, 59.5}}) {
    switch_base(cr, x, y);
    text(cr, "ON", x, y - 44, 9, kWhite);
  }
  text(cr, "LP COCK", 215.5, 122, 10, kWhite);
  text(cr, "LH", 175, 122 + 14, 10, kWhite);
  text(cr, "RH", 256, 122 + 14, 10, kWhite);
  // Crossfeed knob (closed) with its ON/OFF indicator window above it.
  text(cr, "CROSSFEED", 212.5, 160, 10, kWhite);
  fill_rect(cr, 197, 130, 31, 14, kBlack);
  fill_circle(cr, 212.5, 195, 21, kBezel);
  fill_shaded_circle(cr, 212.5, 195, 17, {0.12, 0.12, 0.13});
  fill_rect(cr, 210, 180, 5, 30, kWhite);
  text(cr, "LH", 20, h - 14, 12, kWhite);
  text(cr, "RH", w - 22, h - 14, 12, kWhite);
}

// A toggle lever whose base is the image's centre: up, centred (end-on) or
// down.
void toggle(cairo_t* cr, int w, int h, int direction) {
  const double cx = w / 2.0;
  const double cy = h / 2.0;
  if (direction == 0) {
    fill_shaded_circle(cr, cx, cy, w * 0.42, kMetal);
    fill_circle(cr, cx, cy, w * 0.18, {0.85, 0.85, 0.86});
    return;
  }
  toggle_lever(cr, cx, cy, direction < 0 ? 6 + w * 0.3 : h - 6 - w * 0.3, w * 0.8);
}

void toggle_down(cairo_t* cr, int w, int h) { toggle(cr, w, h, 1); }
void toggle_centre(cairo_t* cr, int w, int h) { toggle(cr, w, h, 0); }
void toggle_up(cairo_t* cr, int w, int h) { toggle(cr, w, h, -1); }

// A closed hinged guard: red cover, hinge at the bottom.
void guard(cairo_t* cr, int w, int h, const char* label) {
  fill_rounded(cr, 1, 1, w - 2, h - 2, 6, {0.80, 0.12, 0.10});
  fill_rounded(cr, 4, 4, w - 8, h - 16, 4, {0.65, 0.08, 0.07});
  fill_rect(cr, 2, h - 10, w - 4, 8, kMetal);
  if (label != nullptr) {
    cairo_save(cr);
    cairo_translate(cr, w / 2.0, h / 2.0 - 4);
    cairo_rotate(cr, -1.5707963267948966);
    text(cr, label, 0, 0, 11, kWhite);
    cairo_restore(cr);
  }
}

void lp_cock_guard(cairo_t* cr, int w, int h) { guard(cr, w, h, "LP COCK"); }
void starter_guard(cairo_t* cr, int w, int h) { guard(cr, w, h, nullptr); }

void crossfeed_open(cairo_t* cr, int w, int h) {
  fill_shaded_circle(cr, w / 2.0, h / 2.0, 17, {0.12, 0.12, 0.13});
  fill_rect(cr, w / 2.0 - 15, h / 2.0 - 2.5, 30, 5, kWhite);
}

void legend(cairo_t* cr, int w, int h, const char* s, Rgb c) {
  fill_rect(cr, 0, 0, w, h, kBlack);
  text(cr, s, w / 2.0, h / 2.0, 9, c);
}
void legend_off(cairo_t* cr, int w, int h) { legend(cr, w, h, "OFF", kWhite); }
void legend_on(cairo_t* cr, int w, int h) { legend(cr, w, h, "ON", kGreen); }

void ext_tank_lamp(cairo_t* cr, int w, int h) {
  cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h / 2.0, 2, w / 2.0, h / 2.0, 14);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.6, 1.0, 0.6);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.1, 0.75, 0.2);
  cairo_set_source(cr, p);
  circle(cr, w / 2.0, h / 2.0, 14);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// The two start switches (under their guards, x 34 to 72 and 159 to 197)
// share one column of position legends between them, so that neither
// engine's legends run off the face.
void starter_face(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 10, kPanelGrey);
  for (auto [x, name] : {std::pair{54.5, "ENGINE LH"}, std::pair{179.5, "ENGINE RH"}}) {
    text(cr, name, x, 14, 10, kWhite);
    switch_base(cr, x, 76.5);
    fill_shaded_circle(cr, x, 76.5, 8, kMetal);
  }
  constexpr double kLegends = 115.5;
  text(cr, "START", kLegends, 44, 8, kWhite);
  text(cr, "ON", kLegends, 54, 7, kDimWhite);
  text(cr, "OFF", kLegends, 76.5, 8, kWhite);
  text(cr, "MAN.", kLegends, 100, 8, kWhite);
  text(cr, "IGNITION", kLegends, 110, 8, kWhite);
  // Leader lines from the legends towards both switches.
  set(cr, kDimWhite);
  cairo_set_line_width(cr, 1);
  for (double y : {48.0, 76.5, 104.0}) {
    for (auto [from, to] : {std::pair{78.0, 91.0}, std::pair{140.0, 153.0}}) {
      cairo_move_to(cr, from, y);
      cairo_line_to(cr, to, y);
    }
  }
  cairo_stroke(cr);
}

// Totalizer faces: the drum window over the four drums (x 116 to 349, 63
// tall from the drums' y), the reset button's place at the left.
void totalizer_face(cairo_t* cr, int w, int h, double drum_y) {
  fill_rounded(cr, 0, 0, w, h, 16, kPanelGrey);
  text(cr, "FUEL CONSUMED", 232.5, drum_y - 26, 18, kWhite);
  fill_rounded(cr, 104, drum_y - 10, 257, 83, 6, kBezel);
  fill_rect(cr, 110, drum_y - 4, 245, 71, kBlack);
  // The unit under the window's right-hand end, clear of the reset lever,
  // whose handle swings up to the middle of the window's lower edge.
  text(cr, "POUNDS", 318, drum_y + 95, 16, kWhite);
  fill_rounded(cr, 40, drum_y - 8, 50, 128, 6, kPanelDark);
  text(cr, "RESET", 65, drum_y - 18, 10, kWhite);  // above: the lever at rest covers below
  screw(cr, 20, 20, 6);
  screw(cr, w - 20, 20, 6);
  screw(cr, 20, h - 20, 6);
  screw(cr, w - 20, h - 20, 6);
}
void totalizer_master(cairo_t* cr, int w, int h) { totalizer_face(cr, w, h, 185); }
void totalizer_slave(cairo_t* cr, int w, int h) { totalizer_face(cr, w, h, 45); }

// The reset lever turns about its pivot (76,66): a plate reaching up to the
// left in front of the button, the handle to the right.
void reset_lever(cairo_t* cr, int, int) {
  set(cr, {0.20, 0.20, 0.21});
  cairo_move_to(cr, 2, 2);
  cairo_line_to(cr, 44, 2);
  cairo_line_to(cr, 88, 58);
  cairo_line_to(cr, 200, 60);
  cairo_line_to(cr, 200, 74);
  cairo_line_to(cr, 70, 80);
  cairo_line_to(cr, 2, 22);
  cairo_close_path(cr);
  cairo_fill(cr);
  fill_rounded(cr, 170, 52, 38, 30, 8, {0.75, 0.12, 0.10});
  fill_shaded_circle(cr, 76.5, 66.5, 14, kMetal);
}

void reset_button(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 1, 1, w - 2, h - 2, 8, {0.93, 0.93, 0.90});
  fill_rounded(cr, 5, 5, w - 10, h - 10, 6, {0.98, 0.98, 0.96});
}

// Drum strips: glyph k of 0, 9, 8, ..., 1, 0 is centred 31.5 + 69 k pixels
// down, so that the moving image's travel (753 - 63 pixels over the value
// range 10 to 0) brings digit d to the middle of the 63-pixel window.
void drum(cairo_t* cr, int w, int h) {
  fill_rect(cr, 0, 0, w, h, {0.05, 0.05, 0.05});
  for (int k = 0; k <= 10; ++k) {
    const int digit = (10 - k) % 10;
    text(cr, std::to_string(digit), w / 2.0, 31.5 + 69 * k, 38, kWhite);
  }
}

// Window bitmaps: opaque where the strip shows through.
void window(cairo_t* cr, int w, int h) { fill_rounded(cr, 0, 0, w, h, 3, kWhite); }

constexpr Picture kPictures[] = {
    {"Vintra_V2", 2032, fuel_face},        {"Vintra_V2", 2038, lp_cock_guard},
    {"Vintra_V2", 2044, toggle_down},      {"Vintra_V2", 2050, toggle_centre},
    {"Vintra_V2", 2056, toggle_up},        {"Vintra_V2", 2062, crossfeed_open},
    {"Vintra_V2", 2068, legend_off},       {"Vintra_V2", 2074, legend_on},
    {"Vintra_V2", 2080, ext_tank_lamp},    {"Vintra_V2", 2086, starter_face},
    {"Vintra_V2", 2092, starter_guard},    {"Vintra_V2", 9006, toggle_down},
    {"Vintra_V2", 9012, toggle_up},        {"Vintra_V2", 4000, totalizer_slave},
    {"Vintra_V2", 4006, totalizer_master}, {"Vintra_V2", 4012, reset_lever},
    {"Vintra_V2", 4018, reset_button},     {"Vintra_V2", 4024, drum},
    {"Vintra_V2", 4025, window},           {"Vintra_V2", 4040, drum},
    {"Vintra_V2", 4041, window},           {"Vintra_V2", 4050, drum},
    {"Vintra_V2", 4051, window},           {"Vintra_V2", 4060, drum},
    {"Vintra_V2", 4061, window},
};

}  // namespace

std::span<const Picture> fuel_pictures() { return kPictures; }
void window_picture(cairo_t* cr, int w, int h) { window(cr, w, h); }

}  // namespace art
