// Where turned and moving images go, as plain arithmetic on the element
// records: needle angles from nonlinearity tables, the transform that places
// a needle's bitmap, and a moving image's strip offset. The host's renderer
// draws with these, and the art generator places dial marks with the same
// functions, so a needle drawn at a value points at the figure the face
// prints for it; both see them here, beside the records.
//
// Coordinates are gauge pixels with y pointing down; angles are radians,
// clockwise on screen, 0 along +x. A pixel (x, y) covers the square from
// (x, y) to (x + 1, y + 1); a needle's pivot pixel is laid centre on centre
// over its position pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/gauge_model.h"

namespace panel {

struct Affine {
  // Maps (x, y) to (xx * x + xy * y + x0, yx * x + yy * y + y0).
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
  double map_x(double x, double y) const { return xx * x + xy * y + x0; }
  double map_y(double x, double y) const { return yx * x + yy * y + y0; }
};

// Direction from one pixel to another.
inline double ray_angle(PixelPoint from, PixelPoint to) {
  return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x);
}

// The turn from angle a to angle b, taken the short way round: (-pi, pi].
inline double short_turn(double a, double b) {
  double d = std::remainder(b - a, 2 * std::numbers::pi);
  if (d <= -std::numbers::pi) d += 2 * std::numbers::pi;
  return d;
}

// The angle of a needle at `position` showing `value`. With a table, each
// entry's angle is the direction from the position to the entry's point,
// consecutive entries joined by their short turn; a value between two
// entries interpolates linearly, a value beyond either end (or NaN) holds at
// that end. Tables may run in either value order. Without a table the value
// itself is the angle in degrees (the oldest format and the totalizer lever
// use their needles so).
inline double needle_angle(PixelPoint position, const NonlinearityEntry* table, uint32_t count,
                           double value) {
  if (table == nullptr || count == 0) {
    return std::isfinite(value) ? value * std::numbers::pi / 180.0 : 0.0;
  }
  double angle = ray_angle(position, table[0].point);
  if (count == 1 || std::isnan(value)) return angle;
  const double first = table[0].value;
  const double last = table[count - 1].value;
  const bool rising = last >= first;
  if (rising ? value <= first : value >= first) return angle;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const double next = angle + short_turn(ray_angle(position, table[i].point),
                                           ray_angle(position, table[i + 1].point));
    const double v0 = table[i].value;
    const double v1 = table[i + 1].value;
    const bool inside = rising ? (value >= v0 && value <= v1) : (value <= v0 && value >= v1);
    if (inside && v1 != v0) return angle + (value - v0) / (v1 - v0) * (next - angle);
    angle = next;
  }
  return angle;  // beyond the last entry
}

inline double needle_angle(const Element& needle, double value) {
  return needle_angle(needle.position, needle.table, needle.table_count, value);
}

// Maps the needle bitmap's own pixel coordinates onto the gauge: the pivot
// pixel's centre lands on the position pixel's centre, and the bitmap's +x
// axis points along the needle angle.
inline Affine needle_transform(const Element& needle, double value) {
  const double a = needle_angle(needle, value);
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double px = needle.pivot.x + 0.5;
  const double py = needle.pivot.y + 0.5;
  Affine t{.xx = c, .yx = s, .xy = -s, .yy = c, .x0 = 0, .y0 = 0};
  t.x0 = needle.position.x + 0.5 - (c * px - s * py);
  t.y0 = needle.position.y + 0.5 - (s * px + c * py);
  return t;
}

// A moving image's value placed between the source's minimum and maximum,
// 0 at the minimum and 1 at the maximum, limited to [0, 1]; 0 for an empty
// range or NaN. The strip is shifted by this fraction of the length by which
// it exceeds its window: at 0 the window shows the strip's top (left) end, at
// 1 its bottom (right) end.
inline double moving_fraction(const ElementSource& source, double value) {
  const double span = source.maximum - source.minimum;
  if (span == 0 || std::isnan(value)) return 0;
  const double t = (value - source.minimum) / span;
  if (!(t > 0)) return 0;
  return t < 1 ? t : 1;
}

// Offset of a moving image's strip from the element's position (pixels,
// negative or zero): the strip moves up (left) behind its window.
inline double moving_offset(const ElementSource& source, double value, int32_t strip,
                            int32_t window) {
  return -moving_fraction(source, value) * (static_cast<double>(strip) - window);
}

}  // namespace panel
