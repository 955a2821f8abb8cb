// The annunciator strip, the master warning and caution lights and the stall
// lamp. The legend pictures carry each light's legend at its lens: a lens is
// the 59 x 29 cover box of its element (Vintra annunciator elements 3 to 27),
// taken relative to the legend pictures' position (172,4).
#include <string_view>

#include "art/art.h"

namespace art {
namespace {

// Positions are in the background's coordinates: annunciator_background uses them as they stand,
// while legend_face subtracts the legend pictures' own origin. An empty line2 asks for one line
// centred in the lens.
struct Legend {
  int x, y;  // the cover's position on the annunciator background
  std::string_view line1, line2;
  Rgb colour;
};

constexpr Rgb kLegendWhite{0.92, 0.92, 0.88};

// Rows come in pairs, upper lens at y 3 and lower at y 32. The 29 pixels between them equal
// kLensH, so the two lenses of a column touch without overlapping.
constexpr Legend kLegends[] = {
    {170, 3, "BETA", "LH", kLegendWhite},
    {170, 32, "BETA", "RH", kLegendWhite},
    {243, 3, "FIRE", "LH", kRed},
    {243, 32, "FIRE", "RH", kRed},
    {314, 3, "OIL LO", "PRESS LH", kRed},
    {314, 32, "OIL LO", "PRESS RH", kRed},
    {385, 3, "DOOR", "WARN", kRed},
    {385, 32, "BATT", "OVERTEMP", kRed},
    {456, 3, "TORQUE", "LH", kYellow},
    {456, 32, "TORQUE", "RH", kYellow},
    {527, 3, "LP COCK", "LH", kYellow},
    {527, 32, "LP COCK", "RH", kYellow},
    {598, 3, "FUEL LO", "PRESS LH", kYellow},
    {598, 32, "FUEL LO", "PRESS RH", kYellow},
    {669, 3, "EXT.TANK", "TRANS LH", kYellow},
    {669, 32, "EXT.TANK", "TRANS RH", kYellow},
    {740, 3, "IGN START", "LH", kYellow},
    {740, 32, "IGN START", "RH", kYellow},
    {811, 3, "GEN", "LH", kYellow},
    {811, 32, "GEN", "RH", kYellow},
    {882, 3, "PITOT", "HTR 1", kYellow},
    {882, 32, "BATT", "", kYellow},
    {953, 3, "INERTIA", "ON LH", kGreen},
    {953, 32, "INERTIA", "ON RH", kGreen},
};
static_assert(std::size(kLegends) == 24);

// With this origin the first lens, at (170,3), starts at (-2,-1) in a legend picture. Cairo clips
// what falls outside the surface, so the negative start is harmless.
constexpr int kLegendX = 172;  // where elements 1 and 2 put the legend pictures
constexpr int kLegendY = 4;
constexpr int kLensW = 59;
constexpr int kLensH = 29;

// Builds a lens from three layers: an opaque dark base, a translucent glow inset by 2 pixels, then
// the ink. The order matters, since the glow blends with the base and would tint the ink if it
// came last.
void legend_face(cairo_t* cr, const Legend& l, double brightness) {
  const double x = l.x - kLegendX;
  const double y = l.y - kLegendY;
  // The 0.04 keeps the base from going fully black at low brightness: 1.0 gives a factor of 0.22
  // and 0.45 gives about 0.12.
  fill_rect(cr, x, y, kLensW, kLensH, scaled(l.colour, 0.18 * brightness + 0.04));
  set(cr, l.colour, 0.35 * brightness);
  rounded_rect(cr, x + 2, y + 2, kLensW - 4, kLensH - 4, 4);
  cairo_fill(cr);
  // Ink fades less than the glow so that a dimmed legend stays readable: brightness 0.45 still
  // leaves about 0.64 of the colour.
  const Rgb ink = scaled(l.colour, 0.35 + 0.65 * brightness);
  const double cx = x + kLensW / 2.0;
  if (l.line2.empty()) {
    text_fit(cr, l.line1, cx, y + kLensH / 2.0, 11, kLensW - 6, ink);
  } else {
    // The two lines sit 11 pixels apart around the middle of the 29 pixel lens, in a smaller size
    // than a single line. Both may be at most 53 pixels wide before text_fit shrinks them.
    text_fit(cr, l.line1, cx, y + 9.5, 9.5, kLensW - 6, ink);
    text_fit(cr, l.line2, cx, y + 20.5, 9.5, kLensW - 6, ink);
  }
}

// Paints the lenses alone, so the gaps between the columns keep the transparency the picture
// started with.
void legends(cairo_t* cr, double brightness) {
  for (const Legend& l : kLegends) legend_face(cr, l, brightness);
}

// The picture size goes unused because the positions come from the fixed table.
void bright_legends(cairo_t* cr, int, int) { legends(cr, 1.0); }
void dim_legends(cairo_t* cr, int, int) { legends(cr, 0.45); }

// Paints the whole surface, so no pixel stays transparent. The context holds its own reference to
// the pattern, which is why it can be destroyed right after painting.
void lens_cover(cairo_t* cr, int w, int h) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.42, 0.43, 0.44);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.28, 0.29, 0.30);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  set(cr, {0.12, 0.12, 0.13});
  cairo_set_line_width(cr, 2);
  // A 2 pixel line centred 1 pixel inside the edge covers exactly the outermost two pixels; on the
  // edge itself, half of it would be clipped.
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  cairo_stroke(cr);
}

// The DIM/BRT toggle occupies (14,3) to (31,52): up is BRT.
void annunciator_background(cairo_t* cr, int w, int h) {
  fill_rect(cr, 0, 0, w, h, kPanelDark);
  fill_rect(cr, 166, 0, w - 166, h, kBlack);
  toggle_lever(cr, 22.5, 28, 6, 12);
  text(cr, "BRT", 40, 9, 8, kWhite);
  text(cr, "DIM", 40, 53, 8, kWhite);
  fill_circle(cr, 78, 30, 14, kBezel);
  fill_shaded_circle(cr, 78, 30, 11, {0.75, 0.75, 0.72});
  text(cr, "TEST", 78, 53, 8, kWhite);
  // These dark wells must use the same table as the legends, or the lit lenses would not line up
  // with them.
  for (const Legend& l : kLegends) fill_rect(cr, l.x, l.y, kLensW, kLensH, {0.2, 0.2, 0.21});
  for (int i = 0; i < 3; ++i) screw(cr, 120 + i * 15.0, 30, 3.5);
}

// Opaque, so that it hides the background's lever drawn at BRT.
void dim_toggle(cairo_t* cr, int w, int h) {
  fill_rect(cr, 0, 0, w, h, kPanelDark);
  // Matches the background's lever in this picture's own coordinates: 22.5 - 14 = 8.5 across and
  // 28 - 3 = 25 down. The tip lies below the base here, which means DIM.
  toggle_lever(cr, 8.5, 25, 46, 12);
}

constexpr Rgb kWarningRed{0.95, 0.10, 0.08};

// Draws at the origin, so a caller that wants the light elsewhere translates the context first.
// Text size and position follow h: a height of 30 puts the lines at 9.6 and 21.6 in size 10.8.
void light_face(cairo_t* cr, int w, int h, Rgb c, std::string_view line1, std::string_view line2,
                double brightness) {
  set(cr, scaled(c, brightness));
  rounded_rect(cr, 0, 0, w, h, 4);
  cairo_fill(cr);
  // A lit face gets dark ink. An unlit one, drawn at 0.28, gets the lamp colour at 0.55, which is
  // brighter than the face and so still shows.
  const Rgb ink = brightness > 0.5 ? Rgb{0.1, 0.05, 0.02} : scaled(c, 0.55);
  text_fit(cr, line1, w / 2.0, h * 0.32, h * 0.36, w - 8, ink);
  text_fit(cr, line2, w / 2.0, h * 0.72, h * 0.36, w - 8, ink);
}

void warning_background(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 8, kPanelGrey);
  fill_rounded(cr, 28, 8, 146, 46, 6, kBlack);
  fill_rounded(cr, 28, 79, 146, 46, 6, kBlack);
  // The save and restore pair confines the translation to this light; without it the second offset
  // would add to the first.
  cairo_save(cr);
  cairo_translate(cr, 36, 15);
  light_face(cr, 122, 30, kWarningRed, "MASTER", "WARNING", 0.28);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, 38, 87);
  light_face(cr, 120, 30, kAmber, "MASTER", "CAUTION", 0.28);
  cairo_restore(cr);
  // The inner test tells the two passes apart and moves both rows inwards, to y 10 and h - 10. It
  // relies on h being at least 18.
  for (double y : {8.0, h - 8.0}) {
    screw(cr, 10, y + (y < 10 ? 2 : -2), 4);
    screw(cr, w - 10, y + (y < 10 ? 2 : -2), 4);
  }
}

void master_warning(cairo_t* cr, int w, int h) {
  light_face(cr, w, h, kWarningRed, "MASTER", "WARNING", 1.0);
}
void master_caution(cairo_t* cr, int w, int h) {
  light_face(cr, w, h, kAmber, "MASTER", "CAUTION", 1.0);
}

// The lit face (101 x 98) sits at (21,28) of the lamp with its bezel.
void stall_lamp(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 14, kPanelGrey);
  // The centre is that of the lit face: 21 + 101 / 2 = 71.5 and 28 + 98 / 2 = 77. Disc radius,
  // text size and centre agree with stall_lit, so the lamp does not shift when it lights.
  fill_circle(cr, 71.5, 77, 56, kBezel);
  fill_circle(cr, 71.5, 77, 49, {0.30, 0.06, 0.05});
  text(cr, "STALL", 71.5, 77, 20, {0.55, 0.15, 0.12});
  screw(cr, 12, 12, 4);
  screw(cr, w - 12, 12, 4);
  screw(cr, 12, h - 12, 4);
  screw(cr, w - 12, h - 12, 4);
}

void stall_lit(cairo_t* cr, int w, int h) {
  cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h / 2.0, 5, w / 2.0, h / 2.0, 49);
  cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.45, 0.35);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.85, 0.08, 0.05);
  cairo_set_source(cr, p);
  // Radius 49 fills the 98 pixel height; the corners outside the disc stay transparent and let the
  // bezel show.
  circle(cr, w / 2.0, h / 2.0, 49);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  text(cr, "STALL", w / 2.0, h / 2.0, 20, {1.0, 0.95, 0.85});
}

// A module and id pair may appear once across all families, since main stops on a duplicate. One
// function may serve several ids, as lens_cover does.
constexpr Picture kPictures[] = {
    {"Vintra_V2", 1000, annunciator_background},
    {"Vintra_V2", 1006, bright_legends},
    {"Vintra_V2", 1012, dim_legends},
    {"Vintra_V2", 1018, lens_cover},
    {"Vintra_V2", 1024, lens_cover},
    {"Vintra_V2", 1030, lens_cover},
    {"Vintra_V2", 1036, lens_cover},
    {"Vintra_V2", 1042, dim_toggle},
    {"Vintra_V2", 1048, warning_background},
    {"Vintra_V2", 1054, master_warning},
    {"Vintra_V2", 1060, master_caution},
    {"Vintra_V2", 3040, stall_lamp},
    {"Vintra_V2", 3046, stall_lit},
};

}  // namespace

std::span<const Picture> annunciator_pictures() { return kPictures; }

}  // namespace art
