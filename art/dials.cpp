// Dial faces of the engine and fuel quantity instruments, and their needles.
// Every mark, figure and coloured arc is placed with the renderer's own
// needle geometry from the needle's nonlinearity table (art/dial_scales.h),
// so the needle drawn at a value points at the mark and figure of that value.
#include <cmath>

#include "art/art.h"
#include "art/dial_scales.h"
#include "core/element_geometry.h"

namespace art {
namespace {

struct Polar {
  double cx, cy;  // the needle's centre: the middle of its position pixel
  const DialScale& s;
  double angle(double value) const {
    return panel::needle_angle(s.needle_position, s.table.data(),
                               static_cast<uint32_t>(s.table.size()), value);
  }
  double x(double value, double r) const { return cx + r * std::cos(angle(value)); }
  double y(double value, double r) const { return cy + r * std::sin(angle(value)); }
};

Polar polar_of(const DialScale& s) {
  return {s.needle_position.x + 0.5, s.needle_position.y + 0.5, s};
}

Rgb band_colour(char c) {
  switch (c) {
    case 'g':
      return kGreen;
    case 'y':
      return kYellow;
    case 'r':
      return kRed;
    default:
      return kWhite;
  }
}

void radial(cairo_t* cr, const Polar& p, double value, double r0, double r1, double width, Rgb c) {
  set(cr, c);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, p.x(value, r0), p.y(value, r0));
  cairo_line_to(cr, p.x(value, r1), p.y(value, r1));
  cairo_stroke(cr);
}

// An arc between two values, following the table's own spacing.
void band(cairo_t* cr, const Polar& p, double from, double to, double r, double width, Rgb c) {
  set(cr, c);
  cairo_set_line_width(cr, width);
  constexpr int kSteps = 48;
  for (int i = 0; i <= kSteps; ++i) {
    const double v = from + (to - from) * i / kSteps;
    if (i == 0) {
      cairo_move_to(cr, p.x(v, r), p.y(v, r));
    } else {
      cairo_line_to(cr, p.x(v, r), p.y(v, r));
    }
  }
  cairo_stroke(cr);
}

void round_face(cairo_t* cr, double cx, double cy, double r) {
  // Bezel ring, then the black face; the corners stay transparent.
  cairo_pattern_t* ring = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
  cairo_pattern_add_color_stop_rgb(ring, 0, 0.55, 0.56, 0.58);
  cairo_pattern_add_color_stop_rgb(ring, 1, 0.12, 0.12, 0.13);
  cairo_set_source(cr, ring);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_pattern_destroy(ring);
  fill_circle(cr, cx, cy, r - 7, kDialBlack);
}

}  // namespace

void draw_scale(cairo_t* cr, const DialScale& s, double major_len, double minor_len,
                double figure_size) {
  const Polar p = polar_of(s);
  const double r = s.mark_radius;
  for (const ScaleBand& b : s.bands) {
    if (b.from == b.to) {
      radial(cr, p, b.from, r - major_len - 2, r + 2, 4, band_colour(b.colour));
    } else {
      band(cr, p, b.from, b.to, r - 3, 6, band_colour(b.colour));
    }
  }
  if (s.minor_step > 0) {
    const int n = static_cast<int>(std::lround((s.minor_to - s.minor_from) / s.minor_step));
    for (int i = 0; i <= n; ++i) {
      radial(cr, p, s.minor_from + i * s.minor_step, r - minor_len, r, 1.6, kWhite);
    }
  }
  for (const ScaleFigure& f : s.figures) {
    radial(cr, p, f.value, r - major_len, r, 3.2, kWhite);
    if (!f.label.empty()) {
      text(cr, f.label, p.x(f.value, s.figure_radius), p.y(f.value, s.figure_radius), figure_size,
           kWhite);
    }
  }
}

namespace {

const DialScale& scale_of(int32_t face, int32_t needle_x) {
  for (const DialScale& s : kDialScales) {
    if (s.face_id == face && (needle_x < 0 || s.needle_position.x == needle_x)) return s;
  }
  return kDialScales[0];
}

void titles(cairo_t* cr, const DialScale& s) {
  const double cx = s.needle_position.x + 0.5;
  if (!s.title.empty()) text(cr, s.title, cx, s.title_y, 20, kWhite);
  if (!s.subtitle.empty()) text(cr, s.subtitle, cx, s.subtitle_y, 13, kDimWhite);
}

void engine_dial(cairo_t* cr, int32_t face) {
  const DialScale& s = scale_of(face, -1);
  round_face(cr, 150.5, 150.5, 150);
  draw_scale(cr, s, 16, 9, 22);
  titles(cr, s);
}

void rpm_face(cairo_t* cr, int, int) {
  engine_dial(cr, 1072);
  // The digital readout's window: the string element's box at (80,195).
  fill_rounded(cr, 78, 193, 154, 54, 6, kBezel);
  fill_rect(cr, 80, 195, 150, 50, {0.01, 0.01, 0.01});
}
void itt_face(cairo_t* cr, int, int) { engine_dial(cr, 1078); }
void ng_face(cairo_t* cr, int, int) {
  engine_dial(cr, 1084);
  const DialScale& s = scale_of(1084, -1);
  const Polar p = polar_of(s);
  text(cr, "STOP", p.x(-2, 100) + 4, p.y(-2, 100) + 10, 10, kDimWhite);
}
void fuel_flow_face(cairo_t* cr, int, int) { engine_dial(cr, 2098); }
void torque_face(cairo_t* cr, int, int) { engine_dial(cr, 3004); }

// The LOW LEVEL lamp's place: the lamp icon sits at (136,241), 30 x 30.
void lamp_place(cairo_t* cr) {
  fill_circle(cr, 151, 256, 17, kBezel);
  fill_circle(cr, 151, 256, 14, {0.25, 0.05, 0.05});
  text(cr, "LOW LEVEL", 151, 281, 10, kDimWhite);
}

void fuel_qty_vc_face(cairo_t* cr, int, int) {
  engine_dial(cr, 3052);
  const DialScale& s = scale_of(3052, -1);
  const Polar p = polar_of(s);
  text(cr, "OFF", p.x(-30, 100), p.y(-30, 100) + 6, 12, kWhite);
  lamp_place(cr);
}

void fuel_qty_2d_face(cairo_t* cr, int, int) {
  round_face(cr, 150.5, 150.5, 150);
  const DialScale& main = scale_of(3058, 220);
  const DialScale& ext = scale_of(3058, 80);
  // Each needle's hub sits 140 pixels from the other's, just inside the
  // other scale's 50 mark: marks short enough to leave it clear, figures
  // outside the marks, where no hub or tick reaches.
  draw_scale(cr, main, 12, 8, 18);
  draw_scale(cr, ext, 12, 8, 18);
  text(cr, "MAIN", 112, 192, 13, kWhite);
  text(cr, "EXT", 190, 192, 13, kWhite);
  text(cr, "FUEL QUANT %", 150.5, 222, 13, kWhite);
  lamp_place(cr);
}

void low_level_lamp(cairo_t* cr, int w, int h) {
  cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h / 2.0, 2, w / 2.0, h / 2.0, 14);
  cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.55, 0.45);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.9, 0.08, 0.05);
  cairo_set_source(cr, p);
  circle(cr, w / 2.0, h / 2.0, 14);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// A white needle along +x from its pivot, with a hub over the pivot.
void needle(cairo_t* cr, double pivot_x, double pivot_y, double tip_x, double hub, double base_w) {
  set(cr, kWhite);
  cairo_move_to(cr, pivot_x - hub * 0.8, pivot_y - base_w / 2);
  cairo_line_to(cr, tip_x - 6, pivot_y - 1.2);
  cairo_line_to(cr, tip_x, pivot_y);
  cairo_line_to(cr, tip_x - 6, pivot_y + 1.2);
  cairo_line_to(cr, pivot_x - hub * 0.8, pivot_y + base_w / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  fill_shaded_circle(cr, pivot_x, pivot_y, hub, {0.35, 0.36, 0.38});
}

void dial_needle(cairo_t* cr, int w, int) { needle(cr, 7.5, 7.5, w, 7.2, 6); }
void fuel_qty_needle(cairo_t* cr, int w, int) { needle(cr, 3.5, 7.5, w, 3.4, 5); }

constexpr Picture kPictures[] = {
    {"Vintra_V2", 1072, rpm_face},         {"Vintra_V2", 1078, itt_face},
    {"Vintra_V2", 1084, ng_face},          {"Vintra_V2", 2098, fuel_flow_face},
    {"Vintra_V2", 3004, torque_face},      {"Vintra_V2", 3052, fuel_qty_vc_face},
    {"Vintra_V2", 3058, fuel_qty_2d_face}, {"Vintra_V2", 9000, dial_needle},
    {"Vintra_V2", 3064, fuel_qty_needle},  {"Vintra_V2", 3070, low_level_lamp},
};

}  // namespace

std::span<const Picture> dial_pictures() { return kPictures; }

}  // namespace art
