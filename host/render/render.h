// The renderer: draws placed gauges, and whole panels, from their element
// chains as the host holds them after a tick, into RGBA images.
//
// Bitmaps are the modules' resources by id, read from the art the build
// draws beside each module: <folder of Module.so>/<Module>.res/<id>.png.
//
// Transparency: the pictures carry an alpha channel, and a pixel with alpha 0
// is the transparent colour. An element with draw flag 0x1 is drawn with its
// transparent pixels keyed out; an element without it is drawn opaque, its
// transparent pixels coming out black, the colour the transparent pixels
// stand for.
//
// How each kind is drawn:
// - static image: at its position.
// - needle: its bitmap's pivot on its position, turned to the angle its
//   nonlinearity table gives for the value (core/element_geometry.h), or to
//   the value in degrees where it has no table.
// - string: its box filled with the background colour and the text centred
//   in the foreground colour, the font height taken from the box; "Quartz"
//   is the seven-segment face, every other face the sans face.
// - slider: displaced from its position by value times scale on each axis.
// - icon: the value selects the image, resource id + value (truncated); a
//   negative value shows nothing. In the oldest format values count from 1,
//   so 1.0 shows the resource and -1.0 hides it.
// - moving image: the strip, shifted by the value's place between minimum
//   and maximum, seen through its window bitmap (resource id + 1) at the
//   element's position; the window's opaque pixels are where the strip shows.
// - sprite (oldest format): the texture, drawn at 1 / texture scale, its
//   centre on the texture centre (the element's pivot field, in gauge
//   pixels), displaced by the x and y values times their scales and turned
//   by the rotation value times its scale (degrees, clockwise), seen through
//   its window: the rectangle of the window bitmap (resource id + 3) at the
//   element's position, which is then drawn over it. The sprite is drawn
//   before the gauge's background, so it shows through the background's
//   transparent parts (the bezel's sphere window).
// Elements with the hidden flag are not drawn. Flag 0x80 draws turned and
// moved images smoothed (bilinear, at fractional offsets); without it they
// are sampled nearest and moved by whole pixels. In night mode every element
// without the bright flag 0x4 is dimmed. The erase flag 0x2 means nothing to
// a renderer that draws every frame whole, nor does the older-format option
// 0x10.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/script/script.h"

namespace panelhost {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// An RGBA picture held as a cairo image surface.
class Image {
 public:
  Image() = default;
  Image(int width, int height);  // fully transparent
  ~Image();
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  static Image read_png(const std::string& path);  // empty when unreadable
  // The raw form the build keeps beside each PNG (<id>.argb): the pixels as
  // the renderer holds them, read without decoding. Empty when unreadable.
  static Image read_raw(const std::string& path);
  bool write_raw(const std::string& path) const;
  // A copy with the transparent pixels made opaque black.
  Image opaque_copy() const;
  bool write_png(const std::string& path) const;

  bool empty() const { return surface_ == nullptr; }
  int width() const;
  int height() const;
  // Straight (not premultiplied) colour; transparent outside the picture.
  Rgba pixel(int x, int y) const;
  cairo_surface_t* surface() const { return surface_; }
  void clear();

 private:
  cairo_surface_t* surface_ = nullptr;
};

// The modules' bitmaps, loaded once each (from their raw form when the build
// has written it, else decoded from the PNG), and shared by every picture
// drawn with the store.
class BitmapStore {
 public:
  BitmapStore() = default;
  ~BitmapStore();
  BitmapStore(const BitmapStore&) = delete;
  BitmapStore& operator=(const BitmapStore&) = delete;

  // A module's bitmap by resource id, or null when it has none.
  const Image* find(const LoadedModule& module, int32_t id);
  // Supplies a bitmap, as for a module without drawn art.
  void put(std::string_view module, int32_t id, Image image);
  // The bitmap with its transparent pixels made opaque black, as an element
  // without the transparency flag shows it: read from the raw form the build
  // writes of it too (<id>.opaque.argb), else made once.
  const Image& opaque(const Image& image);

  // A string element's box as last drawn, kept by element so that an
  // unchanged readout is copied rather than laid out and drawn again.
  struct TextPicture {
    std::string text, font;
    int32_t weight = 0, width = 0, height = 0;
    uint32_t foreground = 0, background = 0;
    Image image;
  };
  TextPicture& text_picture(const void* element) { return texts_[element]; }

  // The faces strings and window titles are drawn in: the sans face, and
  // the seven-segment face of "Quartz" strings, each plain or bold.
  enum Face { kSans, kSansBold, kSegment, kSegmentBold, kFaceCount };
  // Makes `face` the font of `cr` (opened on first use).
  void use_face(cairo_t* cr, Face face);

 private:
  std::array<cairo_font_face_t*, kFaceCount> faces_{};
  std::array<bool, kFaceCount> face_from_file_{};
  cairo_font_options_t* file_face_options_ = nullptr;
  std::map<const void*, TextPicture> texts_;
  std::map<std::string, std::map<int32_t, Image>, std::less<>> images_;  // by module, then id
  std::map<const Image*, Image> opaque_;
  std::map<const Image*, std::string> opaque_files_;  // the raw opaque form, by bitmap
};

struct RenderOptions {
  bool night = false;        // panel lighting at night: all but bright elements dimmed
  double night_level = 0.3;  // brightness of the dimmed elements, 0 to 1
};

// Oldest-format sprites look through the window bitmap this many ids above
// their texture (4099 for the sphere 4096).
inline constexpr int32_t kSpriteWindowOffset = 3;

// Draws a placed gauge at the scale of its background bitmap, with its
// top-left corner at the origin of `cr`.
void draw_gauge(cairo_t* cr, const PlacedGauge& gauge, BitmapStore& bitmaps,
                const RenderOptions& options);
// A picture of one gauge at the size of its background bitmap.
Image render_gauge(const PlacedGauge& gauge, BitmapStore& bitmaps,
                   const RenderOptions& options = {});

// Draws every placed gauge of a host, window by window: the windows of a
// panel configuration (titles and identifiers from it, when given) side by
// side and in rows, each gauge at its placement, scaled to its width and
// height; gauges placed without a window flow in one more window. The layout
// is computed once; later frames reuse it and the pictures. A window the
// host holds closed (Host::window_closed) is left out of the picture.
class PanelRenderer {
 public:
  struct Slot {
    const PlacedGauge* gauge;
    double x, y, width, height;  // in the panel picture
    std::size_t frame = 0;       // the window it is in
  };
  struct Frame {
    std::string title;
    double x, y, width, height;
    Image background;                           // the window's own picture, if it has one
    double background_x = 0, background_y = 0;  // where it goes in the panel picture
    int32_t ident = -1;  // the window's identifier: closed by its toggle event
  };

  PanelRenderer(BitmapStore& bitmaps, const PanelConfig* config = nullptr);
  const Image& render(const Host& host, const RenderOptions& options = {});

  // The layout for the host's gauges as they are placed now (laid out again
  // when they changed): where each gauge and window goes in the picture.
  void lay_out_for(const Host& host);
  const std::vector<Slot>& slots() const { return slots_; }
  const std::vector<Frame>& frames() const { return frames_; }
  int width() const { return picture_.width(); }
  int height() const { return picture_.height(); }

 private:
  void lay_out(const Host& host);

  BitmapStore& bitmaps_;
  const PanelConfig* config_;
  std::vector<const PlacedGauge*> laid_out_for_;
  std::vector<Slot> slots_;
  std::vector<Frame> frames_;
  Image picture_;
  Image scratch_;  // memory for any one gauge at its own size (gauge_picture)
};

// A picture of `width` x `height` over the memory of `scratch`, which holds
// at least that many pixels (else one with memory of its own); the caller
// destroys it.
cairo_surface_t* gauge_picture(const Image& scratch, int width, int height);

// A gauge drawn at its size on the panel, as the panel picture shows it:
// drawn at the size of its background bitmap, then scaled (bilinear) into
// `width` x `height`. The pictures are kept, so drawing again allocates
// nothing.
class GaugePainter {
 public:
  GaugePainter(int width, int height, int bitmap_width, int bitmap_height);
  const Image& paint(const PlacedGauge& gauge, BitmapStore& bitmaps, const RenderOptions& options);

 private:
  Image scratch_;
  Image picture_;
};

// The pictures of a script's `render` lines, drawn with the renderer: the
// panel's window titles from `config` when one is given.
class ScriptPictures : public PictureWriter {
 public:
  explicit ScriptPictures(const PanelConfig* config = nullptr) : config_(config) {}
  bool write_panel(Host& host, const std::string& file) override;
  bool write_gauge(PlacedGauge& gauge, const std::string& file) override;

 private:
  const PanelConfig* config_;
  BitmapStore bitmaps_;
};

}  // namespace panelhost
