// Whole panels: every window of the panel configuration as a frame with its
// title, the frames packed in rows, each gauge drawn at its own size and
// scaled into its placement.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "host/panel/bmp_picture.h"
#include "host/panel/panel_config.h"
#include "host/render/render.h"

namespace panelhost {
namespace {

constexpr double kMargin = 12;  // around and between frames, pixels
constexpr double kTitleBar = 24;
constexpr double kRowWidth = 1900;   // frames wrap to a new row beyond this
constexpr double kFlowWidth = 1400;  // gauges placed without a window wrap here

// A window's background picture: a PNG, or a BMP as the simulator's panels
// keep them. Empty when unreadable (the panel file's reader has said so).
Image read_picture(const std::string& path) {
  Image png = Image::read_png(path);
  if (!png.empty()) return png;
  BmpPicture bmp;
  std::string error;
  if (!read_bmp(path, kMaxWindowPixels, bmp, error)) return Image();
  Image image(bmp.width, bmp.height);
  cairo_surface_t* surface = image.surface();
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* in = bmp.rgba.data();
  for (int y = 0; y < bmp.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    // Cairo's ARGB32, one native-endian word a pixel; the picture is opaque.
    for (int x = 0; x < bmp.width; ++x, in += 4) {
      row[x] = 0xff000000u | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    }
  }
  cairo_surface_mark_dirty(surface);
  return image;
}

}  // namespace

cairo_surface_t* gauge_picture(const Image& scratch, int width, int height) {
  const auto pixels = [](int w, int h) {
    return static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h));
  };
  // Too small a scratch gets a picture of its own rather than a write past it.
  if (scratch.empty() || pixels(width, height) > pixels(scratch.width(), scratch.height())) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  cairo_surface_flush(scratch.surface());
  return cairo_image_surface_create_for_data(cairo_image_surface_get_data(scratch.surface()),
                                             CAIRO_FORMAT_ARGB32, width, height, width * 4);
}

PanelRenderer::PanelRenderer(BitmapStore& bitmaps, const PanelConfig* config)
    : bitmaps_(bitmaps), config_(config) {}

void PanelRenderer::lay_out(const Host& host) {
  slots_.clear();
  frames_.clear();
  laid_out_for_.clear();
  struct Window {
    std::string title;
    double width = 0, height = 0;
    std::vector<std::size_t> slots;
    std::string background;
    int32_t ident = -1;
  };
  std::vector<Window> windows(config_ ? config_->windows.size() : 0);
  for (std::size_t w = 0; w < windows.size(); ++w) {
    const PanelWindow& window = config_->windows[w];
    // Panel files are written in the simulator's code page; cairo draws
    // UTF-8 only, and stops drawing altogether after a string that is not.
    windows[w].title = utf8_from_windows1252(window.title.empty() ? window.section : window.title);
    if (window.ident >= 0) windows[w].title += "  (" + std::to_string(window.ident) + ")";
    if (!window.ident_name.empty()) {
      windows[w].title += "  (" + utf8_from_windows1252(window.ident_name) + ")";
    }
    // A window with a size of its own (its background picture, a virtual
    // cockpit's texture) is at least that large.
    windows[w].width = window.width;
    windows[w].height = window.height;
    windows[w].background = window.background;
    windows[w].ident = window.ident;
  }
  Window loose{.title = "Gauges", .width = 0, .height = 0, .slots = {}, .background = {}};
  double flow_x = 0, flow_y = 0, flow_row = 0;
  int scratch_width = 1;
  std::size_t scratch_pixels = 1;

  for (const auto& owned : host.gauges()) {
    const PlacedGauge& g = *owned;
    laid_out_for_.push_back(&g);
    const double bw = std::max(1, g.size.width);
    const double bh = std::max(1, g.size.height);
    const Placement& p = g.placement;
    double width = p.width > 0 ? p.width : bw;
    double height = p.height > 0 ? p.height : bh * width / bw;
    Window* window = nullptr;
    double x = p.x, y = p.y;
    if (p.window >= 0 && static_cast<std::size_t>(p.window) < windows.size()) {
      window = &windows[p.window];
    } else {
      window = &loose;
      width = bw;
      height = bh;
      if (flow_x > 0 && flow_x + width > kFlowWidth) {
        flow_x = 0;
        flow_y += flow_row + kMargin;
        flow_row = 0;
      }
      x = flow_x;
      y = flow_y;
      flow_x += width + kMargin;
      flow_row = std::max(flow_row, height);
    }
    window->width = std::max(window->width, x + width);
    window->height = std::max(window->height, y + height);
    window->slots.push_back(slots_.size());
    slots_.push_back(Slot{.gauge = &g, .x = x, .y = y, .width = width, .height = height});
    scratch_width = std::max(scratch_width, static_cast<int>(bw));
    scratch_pixels =
        std::max(scratch_pixels, static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
  }
  if (!loose.slots.empty()) windows.push_back(std::move(loose));

  // Frames in rows, each row as tall as its tallest frame.
  double x = kMargin, y = kMargin, row = 0, total_width = 0;
  for (Window& w : windows) {
    if (w.slots.empty() && w.background.empty()) continue;
    const double fw = std::ceil(w.width) + 2 * kMargin;
    const double fh = std::ceil(w.height) + 2 * kMargin + kTitleBar;
    if (x > kMargin && x + fw > kRowWidth) {
      x = kMargin;
      y += row + kMargin;
      row = 0;
    }
    frames_.push_back(
        Frame{.title = w.title,
              .x = x,
              .y = y,
              .width = fw,
              .height = fh,
              .background = w.background.empty() ? Image() : read_picture(w.background),
              .background_x = x + kMargin,
              .background_y = y + kMargin + kTitleBar,
              .ident = w.ident});
    for (std::size_t i : w.slots) {
      slots_[i].frame = frames_.size() - 1;
      slots_[i].x += x + kMargin;
      slots_[i].y += y + kMargin + kTitleBar;
    }
    x += fw + kMargin;
    row = std::max(row, fh);
    total_width = std::max(total_width, x);
  }
  picture_ = Image(static_cast<int>(std::max(1.0, total_width)),
                   static_cast<int>(std::max(1.0, y + row + kMargin)));
  // As many pixels as the largest gauge has, in rows as wide as the widest.
  const std::size_t width = static_cast<std::size_t>(scratch_width);
  scratch_ = Image(scratch_width, static_cast<int>((scratch_pixels + width - 1) / width));
}

void PanelRenderer::lay_out_for(const Host& host) {
  bool same = laid_out_for_.size() == host.gauges().size();
  for (std::size_t i = 0; same && i < laid_out_for_.size(); ++i) {
    same = laid_out_for_[i] == host.gauges()[i].get();
  }
  if (!same || picture_.empty()) lay_out(host);
}

const Image& PanelRenderer::render(const Host& host, const RenderOptions& options) {
  lay_out_for(host);
  if (picture_.empty()) return picture_;

  cairo_t* cr = cairo_create(picture_.surface());
  const double light = options.night ? 0.35 : 1.0;
  // The panel's colour shows only between the frames, which lie on whole
  // pixels and are filled opaque: it is painted there alone.
  cairo_set_source_rgb(cr, 0.08 * light, 0.08 * light, 0.09 * light);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, picture_.width(), picture_.height());
  const auto closed = [&](const Frame& f) { return f.ident >= 0 && host.window_closed(f.ident); };
  for (const Frame& f : frames_) {
    if (!closed(f)) cairo_rectangle(cr, f.x, f.y, f.width, f.height);
  }
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  bitmaps_.use_face(cr, BitmapStore::kSansBold);
  cairo_set_font_size(cr, 13);
  for (const Frame& f : frames_) {
    if (closed(f)) continue;
    cairo_set_source_rgb(cr, 0.17 * light, 0.18 * light, 0.20 * light);
    cairo_rectangle(cr, f.x, f.y + kTitleBar, f.width, f.height - kTitleBar);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.26 * light, 0.28 * light, 0.31 * light);
    cairo_rectangle(cr, f.x, f.y, f.width, kTitleBar);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85 * light, 0.86 * light, 0.88 * light);
    cairo_move_to(cr, f.x + 8, f.y + 17);
    cairo_show_text(cr, f.title.c_str());
    if (!f.background.empty()) {
      cairo_save(cr);
      cairo_set_source_surface(cr, f.background.surface(), f.background_x, f.background_y);
      cairo_paint_with_alpha(cr, light);
      cairo_restore(cr);
    }
  }
  // Each gauge is drawn at its own size into the scratch memory, seen as a
  // picture of exactly that size, then scaled into its placement. (Seen
  // through a part of a larger picture instead, every gauge was copied out
  // of it again before scaling, since scaling samples up to the part's edge.)
  for (const Slot& slot : slots_) {
    if (closed(frames_[slot.frame])) continue;
    const int bw = std::max(1, slot.gauge->size.width);
    const int bh = std::max(1, slot.gauge->size.height);
    if (scratch_.empty()) continue;
    cairo_surface_t* part = gauge_picture(scratch_, bw, bh);
    cairo_t* gc = cairo_create(part);
    cairo_set_operator(gc, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(gc, 0, 0, bw, bh);
    cairo_fill(gc);
    cairo_set_operator(gc, CAIRO_OPERATOR_OVER);
    draw_gauge(gc, *slot.gauge, bitmaps_, options);
    cairo_destroy(gc);
    cairo_surface_flush(part);
    cairo_save(cr);
    cairo_translate(cr, slot.x, slot.y);
    cairo_scale(cr, slot.width / bw, slot.height / bh);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(part);
  }
  cairo_destroy(cr);
  return picture_;
}

}  // namespace panelhost

namespace panelhost {

GaugePainter::GaugePainter(int width, int height, int bitmap_width, int bitmap_height)
    : scratch_(std::max(1, bitmap_width), std::max(1, bitmap_height)),
      picture_(std::max(1, width), std::max(1, height)) {}

const Image& GaugePainter::paint(const PlacedGauge& gauge, BitmapStore& bitmaps,
                                 const RenderOptions& options) {
  if (scratch_.empty() || picture_.empty()) return picture_;
  scratch_.clear();
  cairo_t* gc = cairo_create(scratch_.surface());
  draw_gauge(gc, gauge, bitmaps, options);
  cairo_destroy(gc);
  cairo_t* cr = cairo_create(picture_.surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_scale(cr, static_cast<double>(picture_.width()) / scratch_.width(),
              static_cast<double>(picture_.height()) / scratch_.height());
  cairo_set_source_surface(cr, scratch_.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  return picture_;
}

bool ScriptPictures::write_panel(Host& host, const std::string& file) {
  PanelRenderer renderer(bitmaps_, config_);
  return renderer.render(host).write_png(file);
}

bool ScriptPictures::write_gauge(PlacedGauge& gauge, const std::string& file) {
  return render_gauge(gauge, bitmaps_).write_png(file);
}

}  // namespace panelhost
