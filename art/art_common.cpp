/*
 * Provides the shapes, shaded metal parts and text placement that the picture functions are built
 * from. rounded_rect and circle just add to the current path, and the caller fills or strokes it;
 * the fill functions set a colour, build the path and consume it. Text is measured and shown in
 * the font chosen by select, so that call has to come first. Nothing here saves the context's
 * state, so source, line width and font remain changed after a call, and callers set their own
 * colour and width before stroking.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "art/art.h"

namespace art {

void set(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

Rgb scaled(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }

void fill_rect(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
  set(cr, c);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// Adds four corner arcs clockwise from the top right; cairo_arc joins each to the one before with
// a straight line, which forms the sides. The new sub-path prevents a stray line from an earlier
// current point. r should not exceed half the shorter side, or the arcs cross.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  const double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
  cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

void fill_rounded(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c) {
  set(cr, c);
  rounded_rect(cr, x, y, w, h, r);
  cairo_fill(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
}

void fill_circle(cairo_t* cr, double cx, double cy, double r, Rgb c) {
  set(cr, c);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
}

// The gradient starts in a small circle shifted up and left by 0.35 r and ends at the rim. The
// highlight is clamped at 1: kMetal's red of 0.70 would give 1.15, and falls to 0.42 at the rim.
void fill_shaded_circle(cairo_t* cr, double cx, double cy, double r, Rgb c) {
  cairo_pattern_t* p =
      cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.35, r * 0.1, cx, cy, r);
  const Rgb hi = {std::fmin(1.0, c.r * 1.5 + 0.1), std::fmin(1.0, c.g * 1.5 + 0.1),
                  std::fmin(1.0, c.b * 1.5 + 0.1)};
  cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.6, c.g * 0.6, c.b * 0.6);
  cairo_set_source(cr, p);
  circle(cr, cx, cy, r);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void screw(cairo_t* cr, double cx, double cy, double r) {
  fill_shaded_circle(cr, cx, cy, r, kMetal);
  set(cr, scaled(kMetal, 0.35));
  // The slot never gets thinner than one pixel: r 3.5 would give 0.875 and is raised to 1, while r
  // 5 gives 1.25.
  cairo_set_line_width(cr, std::fmax(1.0, r * 0.25));
  // An offset of 0.7 r on both axes is about 0.99 r along the diagonal, so the slot reaches almost
  // to the rim.
  cairo_move_to(cr, cx - r * 0.7, cy - r * 0.7);
  cairo_line_to(cr, cx + r * 0.7, cy + r * 0.7);
  cairo_stroke(cr);
}

namespace {

void select(cairo_t* cr, double size, Weight weight, const char* face) {
  cairo_select_font_face(
      cr, face, CAIRO_FONT_SLANT_NORMAL,
      weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

void show_at(cairo_t* cr, std::string_view s, double x, double cy) {
  // Cairo needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string str(s);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, str.c_str(), &te);
  // Centre the glyphs' own ink vertically, so capitals and figures sit
  // on the line through cy whatever the face.
  cairo_move_to(cr, x, cy - te.y_bearing - te.height / 2);
  cairo_show_text(cr, str.c_str());
}

}  // namespace

void text(cairo_t* cr, std::string_view s, double cx, double cy, double size, Rgb c, Weight weight,
          const char* face) {
  select(cr, size, weight, face);
  cairo_text_extents_t te;
  const std::string str(s);
  cairo_text_extents(cr, str.c_str(), &te);
  set(cr, c);
  // Subtracting the bearing as well as half the width centres the visible ink rather than the pen
  // origin.
  show_at(cr, s, cx - te.x_bearing - te.width / 2, cy);
}

void text_fit(cairo_t* cr, std::string_view s, double cx, double cy, double size, double max_width,
              Rgb c, Weight weight, const char* face) {
  select(cr, size, weight, face);
  cairo_text_extents_t te;
  const std::string str(s);
  cairo_text_extents(cr, str.c_str(), &te);
  // Only shrinks, never enlarges: text 66 pixels wide at size 11 with a limit of 53 comes out at
  // about 8.8. text then selects the font again at the new size and measures afresh.
  if (te.width > max_width && te.width > 0) size *= max_width / te.width;
  text(cr, s, cx, cy, size, c, weight, face);
}

void text_left(cairo_t* cr, std::string_view s, double x, double cy, double size, Rgb c,
               Weight weight, const char* face) {
  select(cr, size, weight, face);
  set(cr, c);
  // x is the pen origin, so the ink starts at x plus the first glyph's own bearing.
  show_at(cr, s, x, cy);
}

void toggle_lever(cairo_t* cr, double cx, double base_y, double tip_y, double width) {
  // Base nut, then the bat handle widening towards its tip.
  fill_shaded_circle(cr, cx, base_y, width * 0.55, kMetal);
  // y grows downwards, so -1 means a lever pointing up. Multiplying by dir lets the same offsets
  // serve both directions.
  const double dir = tip_y < base_y ? -1 : 1;
  cairo_pattern_t* p = cairo_pattern_create_linear(cx - width / 2, 0, cx + width / 2, 0);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.56, 0.57);
  cairo_pattern_add_color_stop_rgb(p, 0.4, 0.95, 0.95, 0.96);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.45, 0.46, 0.47);
  cairo_set_source(cr, p);
  cairo_move_to(cr, cx - width * 0.18, base_y);
  cairo_line_to(cr, cx - width * 0.42, tip_y - dir * width * 0.3);
  cairo_line_to(cr, cx + width * 0.42, tip_y - dir * width * 0.3);
  cairo_line_to(cr, cx + width * 0.18, base_y);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // Drawn last to round off the handle's flat end, being slightly wider than it (0.45 against 0.42
  // of the width). It passes tip_y by 0.15 of the width: 1.8 pixels for a width of 12.
  fill_shaded_circle(cr, cx, tip_y - dir * width * 0.3, width * 0.45, kMetal);
}

}  // namespace art
