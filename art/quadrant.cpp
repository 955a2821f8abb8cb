// The power quadrant: its background with the lever slots, and the six lever
// handles. The slots follow the handles' travel: each slider element of
// "Vintra Throttle" moves its handle from its position by the lever value
// times its scale, so the handle centres run
//   power levers  x 65 and 154, y 38 (16384) to 228 (0), reverse to 415;
//   propellers    x 230 and 293, y 70 (16384) to 316 (-4096, feather);
//   condition     y 257 (cut-off) to 159 (164, run), stepping sideways at
//                 run: left 359 to 371, right 447 to 437.
#include <cmath>
#include <utility>

#include "art/art.h"

namespace art {
namespace {

void slot(cairo_t* cr, double x, double y0, double y1) {
  set(cr, {0.02, 0.02, 0.02});
  cairo_set_line_width(cr, 12);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x, y0);
  cairo_line_to(cr, x, y1);
  cairo_stroke(cr);
}

void tick(cairo_t* cr, double x0, double x1, double y, Rgb c, double width = 2) {
  set(cr, c);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x0, y);
  cairo_line_to(cr, x1, y);
  cairo_stroke(cr);
}

void quadrant_background(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 18, kPanelGrey);
  fill_rounded(cr, 12, 10, 190, 440, 10, kPanelDark);    // power levers
  fill_rounded(cr, 204, 10, 116, 340, 10, kPanelDark);   // propeller levers
  fill_rounded(cr, 322, 110, 150, 190, 10, kPanelDark);  // condition levers
  // Power levers: forward range, the dead band, the two reverse stages.
  slot(cr, 65, 38, 415);
  slot(cr, 154, 38, 415);
  tick(cr, 20, 200, 228, kWhite);
  tick(cr, 20, 200, 232, kYellow, 3);
  text(cr, "MAX", 109.5, 38, 12, kWhite);
  text(cr, "IDLE", 109.5, 216, 12, kWhite);
  text(cr, "BETA", 109.5, 250, 11, kYellow);
  tick(cr, 20, 200, 277, kYellow, 1.5);
  text(cr, "REVERSE", 109.5, 330, 11, kAmber);
  text(cr, "POWER", 109.5, 470, 16, kWhite);
  // Propeller levers.
  slot(cr, 230, 70, 316);
  slot(cr, 293, 70, 316);
  text(cr, "MAX", 261.5, 62, 11, kWhite);
  text(cr, "RPM", 261.5, 76, 11, kWhite);
  tick(cr, 212, 312, 267, kRed, 2);
  text(cr, "FEATHER", 261.5, 330, 11, kRed);
  text(cr, "PROP", 261.5, 372, 16, kWhite);
  // Condition levers: run at the top, cut-off gate at the bottom.
  for (auto [cut, run] : {std::pair{359.0, 371.0}, std::pair{447.0, 437.0}}) {
    slot(cr, cut, 205, 257);
    slot(cr, run, 159, 205);
    set(cr, {0.02, 0.02, 0.02});
    cairo_set_line_width(cr, 12);
    cairo_move_to(cr, cut, 205);
    cairo_line_to(cr, run, 205);
    cairo_stroke(cr);
  }
  text(cr, "RUN", 403, 150, 11, kWhite);
  text(cr, "CUT", 403, 250, 11, kRed);
  text(cr, "OFF", 403, 263, 11, kRed);
  text(cr, "CONDITION", 397, 318, 14, kWhite);
  for (double x : {20.0, w - 20.0}) {
    screw(cr, x, 20, 5);
    screw(cr, x, h - 20, 5);
  }
}

// A lever handle: a knob of `c` across the image, with the lever's shaft
// reaching down into its slot.
void handle(cairo_t* cr, int w, int h, Rgb c, bool ridged) {
  const double cx = w / 2.0;
  fill_rect(cr, cx - 5, h * 0.45, 10, h * 0.55 - 1, kMetal);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 4, 0, h * 0.62);
  cairo_pattern_add_color_stop_rgb(p, 0, std::fmin(1.0, c.r * 1.6 + 0.1),
                                   std::fmin(1.0, c.g * 1.6 + 0.1),
                                   std::fmin(1.0, c.b * 1.6 + 0.1));
  cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.6, c.g * 0.6, c.b * 0.6);
  cairo_set_source(cr, p);
  rounded_rect(cr, 3, 4, w - 6, h * 0.58, 9);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  if (ridged) {
    for (int i = 1; i < 5; ++i) tick(cr, 8, w - 8, 4 + i * h * 0.58 / 5, scaled(c, 0.45), 1.5);
  }
}

void power_handle(cairo_t* cr, int w, int h) {
  handle(cr, w, h, {0.22, 0.22, 0.23}, false);
  tick(cr, 10, w - 10, h * 0.33, kWhite, 3);
}
void propeller_handle(cairo_t* cr, int w, int h) { handle(cr, w, h, {0.20, 0.30, 0.55}, true); }
void condition_handle(cairo_t* cr, int w, int h) { handle(cr, w, h, {0.70, 0.12, 0.10}, true); }

constexpr Picture kPictures[] = {
    {"Vintra_V2", 1090, quadrant_background}, {"Vintra_V2", 1096, power_handle},
    {"Vintra_V2", 2002, power_handle},        {"Vintra_V2", 2008, propeller_handle},
    {"Vintra_V2", 2014, propeller_handle},    {"Vintra_V2", 2020, condition_handle},
    {"Vintra_V2", 2026, condition_handle},
};

}  // namespace

std::span<const Picture> quadrant_pictures() { return kPictures; }

}  // namespace art
