// The wiper module: the windshield area (transparent, so only the wiper
// shows), the arm and the blade, the switch and the speed knob.
#include "art/art.h"
#include "art/dial_scales.h"

namespace art {
namespace {

void windshield(cairo_t*, int, int) {}  // wholly the transparent colour

// The arm turns about its pivot (34,27) and reaches along +x.
void arm(cairo_t* cr, int w, int) {
  set(cr, {0.12, 0.12, 0.13});
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 9);
  cairo_move_to(cr, 34.5, 27.5);
  cairo_line_to(cr, w - 8, 27.5);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 4);
  cairo_move_to(cr, 30, 44);
  cairo_line_to(cr, w - 40, 33);
  cairo_stroke(cr);
  set(cr, {0.55, 0.56, 0.58});
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 34.5, 25);
  cairo_line_to(cr, w - 8, 25);
  cairo_stroke(cr);
  fill_shaded_circle(cr, 34.5, 27.5, 16, {0.25, 0.25, 0.27});
}

// The blade keeps its slant; the arm's tip meets it near (60,125).
void blade(cairo_t* cr, int, int) {
  set(cr, {0.08, 0.08, 0.09});
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 7);
  cairo_move_to(cr, 25, 6);
  cairo_line_to(cr, 100, 274);
  cairo_stroke(cr);
  set(cr, {0.5, 0.5, 0.52});
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 29, 6);
  cairo_line_to(cr, 104, 274);
  cairo_stroke(cr);
  fill_shaded_circle(cr, 60, 128, 7, {0.3, 0.3, 0.32});
}

// The switch face shows the lever at OFF (end-on, at (27,54)); the lever
// images stand at (18,12) up and (18,47) down.
void switch_face(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 8, kPanelGrey);
  fill_circle(cr, 27, 54.5, 12, {0.10, 0.10, 0.11});
  fill_shaded_circle(cr, 27, 54.5, 8, kMetal);
  text(cr, "ON", 60, 17, 11, kWhite);
  text(cr, "OFF", 60, 54.5, 11, kWhite);
  text(cr, "PARK", 58, 92, 11, kWhite);
}

void lever_up(cairo_t* cr, int w, int h) { toggle_lever(cr, w / 2.0, h - 9.5, 4, w * 0.8); }
void lever_down(cairo_t* cr, int w, int h) { toggle_lever(cr, w / 2.0, 7.5, h - 4, w * 0.8); }

void speed_knob_face(cairo_t* cr, int w, int h) {
  fill_rounded(cr, 0, 0, w, h, 8, kPanelGrey);
  for (const DialScale& s : kDialScales) {
    if (s.module == "Vintra.wiper" && s.face_id == 2000) draw_scale(cr, s, 9, 5, 10);
  }
  fill_shaded_circle(cr, 49.5, 93.5, 13, {0.15, 0.15, 0.16});
  text(cr, "SLOW", 16, 108, 9, kWhite);
  text(cr, "FAST", w - 16, 108, 9, kWhite);
  text(cr, "WIPER SPEED", w / 2.0, 126, 10, kWhite);
}

void knob_pointer(cairo_t* cr, int w, int h) { fill_rect(cr, 0, 0, w, h, kWhite); }

constexpr Picture kPictures[] = {
    {"Vintra.wiper", 1000, windshield},      {"Vintra.wiper", 1006, arm},
    {"Vintra.wiper", 1012, blade},           {"Vintra.wiper", 1024, switch_face},
    {"Vintra.wiper", 1030, lever_up},        {"Vintra.wiper", 1036, lever_down},
    {"Vintra.wiper", 2000, speed_knob_face}, {"Vintra.wiper", 2006, knob_pointer},
};

}  // namespace

std::span<const Picture> wiper_pictures() { return kPictures; }

}  // namespace art
