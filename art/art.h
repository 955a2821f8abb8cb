// The art generator draws every bitmap resource of the three modules with
// cairo, at exactly the size art/resources.tsv gives it, into
// <out>/<Module>.res/<id>.png.
//
// Transparency: every picture is ARGB with an alpha channel, and a pixel with
// alpha 0 is the transparent colour. A picture starts fully transparent; what
// a drawing function paints is opaque unless it says otherwise. The renderer
// (host/render/render.h) keys out the transparent pixels of elements that carry
// draw flag 0x1 and draws them black elsewhere, so pictures whose elements
// are drawn without that flag paint every pixel.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace art {

struct Rgb {
  double r, g, b;
};

// The palette of the panel.
inline constexpr Rgb kBlack{0.02, 0.02, 0.02};
inline constexpr Rgb kDialBlack{0.07, 0.07, 0.08};
inline constexpr Rgb kPanelGrey{0.23, 0.25, 0.27};
inline constexpr Rgb kPanelDark{0.15, 0.16, 0.18};
inline constexpr Rgb kBezel{0.30, 0.31, 0.33};
inline constexpr Rgb kWhite{0.95, 0.95, 0.93};
inline constexpr Rgb kDimWhite{0.55, 0.55, 0.53};
inline constexpr Rgb kRed{0.90, 0.12, 0.10};
inline constexpr Rgb kYellow{0.98, 0.80, 0.10};
inline constexpr Rgb kGreen{0.15, 0.80, 0.25};
inline constexpr Rgb kAmber{1.0, 0.62, 0.10};
inline constexpr Rgb kLensGrey{0.36, 0.37, 0.38};
inline constexpr Rgb kMetal{0.70, 0.71, 0.72};

// Sans face for labels and the cards' numbers; the seven-segment face of the
// digital readouts.
inline constexpr const char* kSans = "DejaVu Sans";
inline constexpr const char* kSegments = "DSEG7 Classic";

void set(cairo_t* cr, Rgb c, double alpha = 1.0);
Rgb scaled(Rgb c, double f);
void fill_rect(cairo_t* cr, double x, double y, double w, double h, Rgb c);
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);
void fill_rounded(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c);
void circle(cairo_t* cr, double cx, double cy, double r);
void fill_circle(cairo_t* cr, double cx, double cy, double r, Rgb c);
// A raised metal knob or button face with a light upper left.
void fill_shaded_circle(cairo_t* cr, double cx, double cy, double r, Rgb c);
void screw(cairo_t* cr, double cx, double cy, double r);

enum class Weight { Normal, Bold };
// Text centred on (cx, cy); `size` is the font size in pixels.
void text(cairo_t* cr, std::string_view s, double cx, double cy, double size, Rgb c,
          Weight weight = Weight::Bold, const char* face = kSans);
// Text centred on (cx, cy), shrunk to fit `max_width` if needed.
void text_fit(cairo_t* cr, std::string_view s, double cx, double cy, double size, double max_width,
              Rgb c, Weight weight = Weight::Bold, const char* face = kSans);
// Text whose left end is at x, centred vertically on cy.
void text_left(cairo_t* cr, std::string_view s, double x, double cy, double size, Rgb c,
               Weight weight = Weight::Normal, const char* face = kSans);

// A toggle lever seen from the front: a round base at (cx, base_y) and a
// bat handle reaching to tip_y (above or below the base).
void toggle_lever(cairo_t* cr, double cx, double base_y, double tip_y, double width);

struct DialScale;
// Marks, figures and coloured arcs of one needle scale (art/dials.cpp).
void draw_scale(cairo_t* cr, const DialScale& scale, double major_len, double minor_len,
                double figure_size);

// A moving image's window bitmap: opaque where the strip shows (art/fuel.cpp).
void window_picture(cairo_t* cr, int width, int height);

using DrawFn = void (*)(cairo_t* cr, int width, int height);

struct Picture {
  std::string_view module;
  int32_t id;
  DrawFn draw;
};

// The pictures of each family, in the files named after them.
std::span<const Picture> dial_pictures();
std::span<const Picture> annunciator_pictures();
std::span<const Picture> quadrant_pictures();
std::span<const Picture> fuel_pictures();
std::span<const Picture> control_pictures();
std::span<const Picture> wiper_pictures();
std::span<const Picture> standby_pictures();

}  // namespace art
