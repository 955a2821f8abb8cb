// Flap switch and flap position indicator, aileron trim, intercom panel,
// speed card, and the invisible gauges' one-pixel placeholder.
#include <numbers>
#include <string_view>
#include <utility>

#include "art/art.h"

namespace art {
namespace {

// The lever images stand at y 77 (UP), 127 (1) and 174 (2); each carries its
// handle in its top 45 rows, so the labels sit at handle height.
void flap_switch_face(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 10, kPanelGrey);
  text(cr, "FLAPS", w / 2.0, 30, 18, kWhite);
  set(cr, {0.02, 0.02, 0.02});
  cairo_set_line_width(cr, 14);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 90, 95);
  // The slot runs 10 pixels past the bottom, so its round end is clipped away and it seems to
  // continue off the panel.
  cairo_line_to(cr, 90, h + 10);
  cairo_stroke(cr);
  // Label heights are the lever positions plus 22, about the middle of the 45 handle rows: 77 + 22
  // = 99, 127 + 22 = 149 and 174 + 22 = 196.
  for (auto [label, y] : {std::pair{"UP", 99.0}, std::pair{"1", 149.0}, std::pair{"2", 196.0}}) {
    text(cr, label, 22, y, 15, kWhite);
    set(cr, kWhite);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 38, y);
    cairo_line_to(cr, 72, y);
    cairo_stroke(cr);
  }
}

void flap_lever(cairo_t* cr, int w, int h) {
  // The shaft spans x 83 to 97, centred on 90 like the slot in flap_switch_face. It starts at 35
  // while the knob reaches down to 38.5 there, so the knob, painted afterwards, hides its top end.
  fill_rect(cr, 83, 35, 14, h - 35, kMetal);
  // The flap-shaped knob.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 4, 0, 42);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.95, 0.95, 0.95);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.55, 0.56);
  cairo_set_source(cr, p);
  cairo_move_to(cr, 40, 22);
  cairo_curve_to(cr, 60, 2, 120, 4, 140, 14);
  cairo_line_to(cr, 140, 34);
  cairo_curve_to(cr, 120, 42, 60, 42, 40, 22);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  (void)w;
}

// The label strip's window at (16,62), 60 x 47, shows a striped field while
// the strip is hidden.
void flap_indicator_face(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 8, kPanelGrey);
  text(cr, "FLAPS", w / 2.0, 30, 15, kWhite);
  fill_rect(cr, 12, 58, 68, 55, kBezel);
  // A clip can only be narrowed, so restoring the saved state is what lets the screw below the
  // window appear.
  cairo_save(cr);
  cairo_rectangle(cr, 16, 62, 60, 47);
  cairo_clip(cr);
  fill_rect(cr, 16, 62, 60, 47, kWhite);
  set(cr, kBlack);
  cairo_set_line_width(cr, 7);
  // Each stripe moves 47 pixels across over the window's 47 rows, a 45 degree slant. Starting well
  // left of the window is needed to fill its lower left corner; the clip removes the excess.
  for (int x = -60; x < 90; x += 14) {
    cairo_move_to(cr, x, 62);
    cairo_line_to(cr, x + 47, 109);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  screw(cr, w / 2.0, h - 14, 5);
}

// Labels 2, 1 and UP centred where the strip's travel (135 - 47 pixels over
// 0 to 16384) brings them into the window: a of 0, about 6860, and 16384.
void flap_strip(cairo_t* cr, int w, int h) {
  // The window is 47 rows high, so a label is centred at 23.5 plus the travel. For 6860 that is 88
  // * 6860 / 16384, about 36.8, giving 60.3; full travel gives 23.5 + 88 = 111.5.
  fill_rect(cr, 0, 0, w, h, kBlack);
  text(cr, "2", w / 2.0, 23.5, 30, kWhite);
  text(cr, "1", w / 2.0, 60.3, 30, kWhite);
  text(cr, "UP", w / 2.0, 111.5, 26, kWhite);
}

// The entry is still needed in kPictures, because main fails on a listed resource that has no
// picture.
void placeholder(cairo_t*, int, int) {}  // one transparent pixel

// The pointer stands at x 32 + 185 per radian of token 785; its middle is
// 4.5 pixels right of that.
void trim_face(cairo_t* cr, int w, int h) {
  fill_rect(cr, 0, 0, w, h, kPanelGrey);
  text(cr, "AILERON TRIM", w / 2.0, 8, 8, kWhite);
  set(cr, kWhite);
  cairo_set_line_width(cr, 1);
  // The half pixel centres the 1 pixel line on a row; at a whole number it would blur over two.
  cairo_move_to(cr, 4, 31.5);
  cairo_line_to(cr, w - 4, 31.5);
  cairo_stroke(cr);
  // Marks stand 0.05 radian apart, 9.25 pixels, around the pointer's middle at 32 + 4.5 = 36.5, so
  // the outer ones fall at 8.75 and 64.25. The remainder is also 0 for -3, which makes both ends
  // and the centre long.
  for (int i = -3; i <= 3; ++i) {
    const double x = 36.5 + i * 185.0 * 0.05;
    cairo_move_to(cr, x, 31.5);
    cairo_line_to(cr, x, i % 3 == 0 ? 22 : 26);
  }
  cairo_stroke(cr);
  fill_rect(cr, 35.5, 19, 2, 13, kRed);
  text(cr, "L", 5, 20, 7, kWhite);
  text(cr, "R", w - 5, 20, 7, kWhite);
}

// An upward triangle whose apex is at the middle of the top edge, the point that trim_face's marks
// are laid out for.
void trim_pointer(cairo_t* cr, int w, int h) {
  set(cr, kWhite);
  cairo_move_to(cr, w / 2.0, 0);
  cairo_line_to(cr, w, h);
  cairo_line_to(cr, 0, h);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The order is left to right on the panel, and the loop in ics_face counts seven, so a change in
// length must be made in both.
constexpr std::string_view kIcsLabels[] = {"VHF 1", "VHF 2", "DME", "ADF", "NAV 1", "NAV 2", "MKR"};

void ics_face(cairo_t* cr, int w, int h) {
  fill_rect(cr, 0, 0, w, h, kPanelGrey);
  text(cr, "AUDIO", 26, 50, 11, kWhite);
  for (int i = 0; i < 7; ++i) {
    // Buttons are 50 pixels apart, from x 59 to 359. Label and well share the centre x + 9, since
    // the well runs from x - 3 to x + 21.
    const double x = 59 + 50 * i;
    text(cr, kIcsLabels[i], x + 9, 18, 10, kWhite);
    fill_rect(cr, x - 3, 27, 24, 62, kBlack);
  }
  screw(cr, 10, 10, 4);
  screw(cr, w - 10, 10, 4);
  screw(cr, 10, h - 10, 4);
  screw(cr, w - 10, h - 10, 4);
}

// A rim with a face inset by 3 pixels; lit changes colours alone, so both states cover the same
// pixels.
void ics_button(cairo_t* cr, int w, int h, bool lit) {
  fill_rounded(cr, 0, 0, w, h, 3, lit ? Rgb{0.95, 0.75, 0.20} : Rgb{0.30, 0.30, 0.31});
  fill_rounded(cr, 3, 3, w - 6, h - 6, 2, lit ? Rgb{1.0, 0.88, 0.45} : Rgb{0.20, 0.20, 0.21});
}
void ics_dark(cairo_t* cr, int w, int h) { ics_button(cr, w, h, false); }
void ics_lit(cairo_t* cr, int w, int h) { ics_button(cr, w, h, true); }

struct CardLine {
  double y;  // the string element's y; its box is 47 x 19 at x 146
  std::string_view label;
};

// The first line of a group lies 22 pixels below its heading's y, for example 84 and 106. Moving a
// group means changing both tables.
constexpr CardLine kCardLines[] = {
    {106, "Stall, flaps up"}, {136, "Stall, flaps 1"}, {166, "Stall, flaps 2"}, {246, "Rotation"},
    {276, "Safety"},          {356, "Rotation"},       {386, "Safety"},         {466, "Best rate"},
    {546, "Flaps up"},        {576, "Flaps 1"},        {606, "Flaps 2"},
};

// Here y is the middle of the 20 pixel bar, whereas CardLine's y is the top of its box.
struct CardHeading {
  double y;
  std::string_view text;
};

constexpr CardHeading kCardHeadings[] = {
    {84, "STALL"},  {224, "TAKEOFF, FLAPS UP"}, {334, "TAKEOFF, FLAPS 1"},
    {444, "CLIMB"}, {524, "LANDING"},
};

void speed_card(cairo_t* cr, int w, int h) {
  fill_rect(cr, 0, 0, w, h, {0.98, 0.98, 0.96});
  fill_rect(cr, 0, 0, w, 52, {0.15, 0.25, 0.45});
  text(cr, "SPEED CARD", 104, 20, 18, kWhite);
  text(cr, "KIAS AT CURRENT WEIGHT", 104, 40, 10, kWhite);
  // The close box (215,0) 26 x 26.
  fill_rect(cr, 215, 0, 26, 26, {0.75, 0.15, 0.12});
  set(cr, kWhite);
  cairo_set_line_width(cr, 3);
  // The cross keeps 6 pixels from the box's edges: 215 + 6 = 221 to 241 - 6 = 235 across, and 6 to
  // 20 down.
  cairo_move_to(cr, 221, 6);
  cairo_line_to(cr, 235, 20);
  cairo_move_to(cr, 235, 6);
  cairo_line_to(cr, 221, 20);
  cairo_stroke(cr);
  for (const CardHeading& heading : kCardHeadings) {
    fill_rect(cr, 8, heading.y - 10, w - 16, 20, {0.85, 0.88, 0.92});
    text_left(cr, heading.text, 14, heading.y, 12, {0.1, 0.1, 0.2}, Weight::Bold);
  }
  for (const CardLine& line : kCardLines) {
    // Half the 19 pixel box height, which puts the label and the unit level with the middle of the
    // value.
    const double cy = line.y + 9.5;
    text_left(cr, line.label, 14, cy, 12, {0.1, 0.1, 0.1});
    set(cr, {0.6, 0.6, 0.6});
    cairo_set_line_width(cr, 1);
    // The outline runs just outside the value's box: its lines cover columns 145 and 193, leaving
    // the 47 columns from 146 to 192 clear, and likewise 19 rows.
    cairo_rectangle(cr, 145.5, line.y - 0.5, 48, 20);
    cairo_stroke(cr);
    text_left(cr, "KT", 200, cy, 11, {0.3, 0.3, 0.3});
  }
  set(cr, {0.4, 0.4, 0.4});
  cairo_set_line_width(cr, 2);
  // The frame comes last so that the title bar and the close box do not cover it.
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  cairo_stroke(cr);
}

// window_picture is shared with the fuel family; the size passed by main fits it to this id's
// listed width and height.
constexpr Picture kPictures[] = {
    {"Vintra_V2", 3010, flap_switch_face}, {"Vintra_V2", 3016, flap_lever},
    {"Vintra_V2", 3020, placeholder},      {"Vintra_V2", 3026, flap_indicator_face},
    {"Vintra_V2", 3032, flap_strip},       {"Vintra_V2", 3033, window_picture},
    {"Vintra_V2", 3076, trim_face},        {"Vintra_V2", 3082, trim_pointer},
    {"Vintra_V2", 5000, ics_face},         {"Vintra_V2", 5006, ics_dark},
    {"Vintra_V2", 5012, ics_lit},          {"Vintra_V2", 6000, speed_card},
};

}  // namespace

std::span<const Picture> control_pictures() { return kPictures; }

}  // namespace art
