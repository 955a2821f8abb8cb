// The standby attitude indicator: bezel, sphere texture, the miniature
// aircraft in the sprite's window, bank pointer and OFF flag. The instrument
// centre is (165,167), the bank pointer's position; the sphere is seen
// through the bezel's window, which is the transparent colour.
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "art/art.h"

namespace art {
namespace {

constexpr double kCx = 165.5;
constexpr double kCy = 167.5;
constexpr double kWindow = 96;  // radius of the sphere window

void bezel(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 24, {0.10, 0.10, 0.11});
  fill_circle(cr, kCx, kCy, 150, kBezel);
  fill_circle(cr, kCx, kCy, 128, {0.06, 0.06, 0.07});
  // Bank scale on the lower arc: 0, 10, 20, 30, 45 and 60 degrees each way.
  for (double bank : {0.0, 10.0, 20.0, 30.0, 45.0, 60.0}) {
    for (double sign : {-1.0, 1.0}) {
      const double a = (90 + sign * bank) * std::numbers::pi / 180;
      const double r0 = kWindow + 2;
      const double r1 = kWindow + (bank == 0 || bank == 30 || bank == 60 ? 22 : 13);
      set(cr, bank == 0 ? kAmber : kWhite);
      cairo_set_line_width(cr, bank == 0 ? 4 : 2.5);
      cairo_move_to(cr, kCx + r0 * std::cos(a), kCy + r0 * std::sin(a));
      cairo_line_to(cr, kCx + r1 * std::cos(a), kCy + r1 * std::sin(a));
      cairo_stroke(cr);
    }
  }
  text(cr, "STBY", kCx, 52, 12, kDimWhite);
  // Caging knob at the lower right.
  fill_circle(cr, 318, 330, 26, {0.2, 0.2, 0.21});
  fill_shaded_circle(cr, 318, 330, 20, kMetal);
  text(cr, "PULL TO CAGE", 300, 364, 8, kDimWhite);
  for (auto [x, y] :
       {std::pair{22.0, 22.0}, std::pair{w - 22.0, 22.0}, std::pair{22.0, h - 22.0}}) {
    screw(cr, x, y, 7);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  circle(cr, kCx, kCy, kWindow);
  cairo_fill(cr);
}

// Sky above, ground below, horizon on the middle row. The renderer draws the
// texture at 1 / 0.65 of its size and moves it 2.8 panel pixels per degree of
// pitch, so a degree is 1.82 texture pixels.
void sphere(cairo_t* cr, int w, int h) {
  const double mid = h / 2.0;
  fill_rect(cr, 0, 0, w, mid, {0.55, 0.57, 0.60});
  fill_rect(cr, 0, mid, w, h - mid, {0.06, 0.06, 0.06});
  constexpr double kPerDegree = 2.8 * 0.65;
  for (int pitch = 10; pitch <= 60; pitch += 10) {
    for (int sign : {-1, 1}) {
      const double y = mid - sign * pitch * kPerDegree;
      const double half = pitch % 20 == 0 ? 26 : 16;
      fill_rect(cr, w / 2.0 - half, y - 0.75, 2 * half, 1.5, sign > 0 ? kBlack : kWhite);
      text(cr, std::to_string(pitch), w / 2.0 + half + 9, y, 8, sign > 0 ? kBlack : kWhite);
    }
  }
  fill_rect(cr, 0, mid - 1, w, 2, kWhite);
  text(cr, "CLIMB", w / 2.0, 30, 11, {0.15, 0.15, 0.18});
  text(cr, "DIVE", w / 2.0, h - 30, 11, kWhite);
  for (int i = 0; i < 3; ++i) {
    set(cr, i % 2 ? kWhite : Rgb{0.2, 0.2, 0.22});
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, w / 2.0 - 20, 50 + i * 8);
    cairo_line_to(cr, w / 2.0, 42 + i * 8);
    cairo_line_to(cr, w / 2.0 + 20, 50 + i * 8);
    cairo_stroke(cr);
    set(cr, kWhite);
    cairo_move_to(cr, w / 2.0 - 20, h - 50 - i * 8);
    cairo_line_to(cr, w / 2.0, h - 42 - i * 8);
    cairo_line_to(cr, w / 2.0 + 20, h - 50 - i * 8);
    cairo_stroke(cr);
  }
}

// The sprite's window at (47,68): the aircraft symbol sits over the
// instrument centre, the field around it transparent.
void aircraft(cairo_t* cr, int, int) {
  const double cx = kCx - 47;
  const double cy = kCy - 68;
  set(cr, kAmber);
  cairo_set_line_width(cr, 5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, cx - 62, cy);
  cairo_line_to(cr, cx - 22, cy);
  cairo_line_to(cr, cx - 10, cy + 10);
  cairo_move_to(cr, cx + 62, cy);
  cairo_line_to(cr, cx + 22, cy);
  cairo_line_to(cr, cx + 10, cy + 10);
  cairo_stroke(cr);
  fill_circle(cr, cx, cy, 4, kAmber);
}

// Points along its own +x axis, which is row 16 (the pivot's y).
void bank_pointer(cairo_t* cr, int w, int) {
  set(cr, kWhite);
  cairo_move_to(cr, 6, 8.5);
  cairo_line_to(cr, w - 1, 16.5);
  cairo_line_to(cr, 6, 24.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void off_flag(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 6, {0.85, 0.10, 0.08});
  set(cr, {0.95, 0.95, 0.95});
  cairo_set_line_width(cr, 6);
  for (int y = -40; y < h; y += 26) {
    cairo_move_to(cr, 0, y + 30);
    cairo_line_to(cr, w, y);
  }
  cairo_stroke(cr);
  fill_rounded(cr, 8, h / 2.0 - 16, w - 16, 32, 4, {0.85, 0.10, 0.08});
  text(cr, "OFF", w / 2.0, h / 2.0, 22, kWhite);
}

constexpr Picture kPictures[] = {
    {"QMRT_KX4_STBY_AI", 255, bezel},     {"QMRT_KX4_STBY_AI", 4096, sphere},
    {"QMRT_KX4_STBY_AI", 4099, aircraft}, {"QMRT_KX4_STBY_AI", 4112, bank_pointer},
    {"QMRT_KX4_STBY_AI", 4128, off_flag},
};

}  // namespace

std::span<const Picture> standby_pictures() { return kPictures; }

}  // namespace art
