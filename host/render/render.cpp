#include "host/render/render.h"

#include <cairo-ft.h>
#include <fcntl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "core/element_geometry.h"
#include "core/numeric.h"

namespace panelhost {

// ---- Image --------------------------------------------------------------------

namespace {

// A surface whose pixels are `length - offset` bytes of a mapping at `offset`,
// unmapped with the surface; null (and unmapped) when cairo will not take it.
cairo_surface_t* surface_over_mapping(void* map, std::size_t length, std::size_t offset, int width,
                                      int height) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(map) + offset, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  struct Mapping {
    void* address;
    std::size_t length;
  };
  static const cairo_user_data_key_t kMappingKey{};
  auto* mapping = new Mapping{map, length};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappingKey, mapping, [](void* data) {
        auto* m = static_cast<Mapping*>(data);
        ::munmap(m->address, m->length);
        delete m;
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    ::munmap(map, length);
    delete mapping;
    return nullptr;
  }
  return surface;
}

// Pictures this large (the panel, the largest gauges) are given memory of
// their own in 2 MB pages, each zeroed by a single fault on first use: in
// 4 KB pages, the first frame of a new process spent as long in thousands of
// page faults on the 12 MB panel picture as in drawing it.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

cairo_surface_t* create_large_surface(int width, int height) {
  const std::size_t bytes =
      std::size_t{static_cast<unsigned>(width)} * 4 * static_cast<unsigned>(height);
  const std::size_t length = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  // Mapped a page over, then trimmed to a 2 MB boundary at both ends.
  void* raw = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > start) ::munmap(raw, aligned - start);
  if (const std::uintptr_t end = start + length + kLargePage; end > aligned + length)
    ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* map = reinterpret_cast<void*>(aligned);
  ::madvise(map, length, MADV_HUGEPAGE);  // only advice: small pages still work
  return surface_over_mapping(map, length, 0, width, height);
}

}  // namespace

Image::Image(int width, int height) {
  const bool large =
      width > 0 && height > 0 && width <= 32767 && height <= 32767 &&
      std::size_t{static_cast<unsigned>(width)} * 4 * static_cast<unsigned>(height) >= kLargePage;
  surface_ = large ? create_large_surface(width, height)
                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (surface_ != nullptr && cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
}

Image::~Image() {
  if (surface_) cairo_surface_destroy(surface_);
}

Image::Image(Image&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
  }
  return *this;
}

Image Image::read_png(const std::string& path) {
  Image image;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return image;
  }
  image.surface_ = s;
  return image;
}

namespace {
constexpr char kRawMagic[8] = {'P', 'N', 'L', 'A', 'R', 'G', 'B', '1'};
}  // namespace

Image Image::read_raw(const std::string& path) {
  Image image;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return image;
  struct stat st {};
  constexpr std::size_t kHeader = sizeof kRawMagic + 2 * sizeof(uint32_t);
  void* map = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) >= kHeader) {
    map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE,
                 fd, 0);
  }
  ::close(fd);
  if (map == MAP_FAILED) return image;
  const std::size_t length = static_cast<std::size_t>(st.st_size);
  const auto* bytes = static_cast<unsigned char*>(map);
  uint32_t size[2];
  std::memcpy(size, bytes + sizeof kRawMagic, sizeof size);
  const bool valid =
      std::memcmp(bytes, kRawMagic, sizeof kRawMagic) == 0 && size[0] > 0 && size[1] > 0 &&
      size[0] <= 16384 && size[1] <= 16384 &&
      length - kHeader == std::size_t{size[0]} * size[1] * 4 &&
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(size[0])) ==
          static_cast<int>(size[0] * 4);
  if (!valid) {
    ::munmap(map, length);
    return image;
  }
  // The file's pages are the picture's pixels (copied only if written to);
  // they are unmapped with the surface. Every bitmap is read whole when drawn,
  // so its pages are entered in one call rather than a fault at a time.
  ::madvise(map, length, MADV_POPULATE_READ);  // only advice: faults still work
  image.surface_ = surface_over_mapping(map, length, kHeader, static_cast<int>(size[0]),
                                        static_cast<int>(size[1]));
  return image;
}

bool Image::write_raw(const std::string& path) const {
  if (!surface_) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  cairo_surface_flush(surface_);
  const uint32_t size[2] = {static_cast<uint32_t>(width()), static_cast<uint32_t>(height())};
  bool ok = std::fwrite(kRawMagic, 1, 8, f) == 8 && std::fwrite(size, sizeof size[0], 2, f) == 2;
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (uint32_t y = 0; ok && y < size[1]; ++y) {
    ok = std::fwrite(data + static_cast<std::ptrdiff_t>(y) * stride, std::size_t{size[0]} * 4, 1,
                     f) == 1;
  }
  return std::fclose(f) == 0 && ok;
}

Image Image::opaque_copy() const {
  Image black(width(), height());
  if (black.empty()) return black;
  // Premultiplied, a pixel over black keeps its colour and becomes opaque.
  cairo_surface_flush(surface_);
  cairo_surface_flush(black.surface_);
  const unsigned char* from = cairo_image_surface_get_data(surface_);
  unsigned char* to = cairo_image_surface_get_data(black.surface_);
  const int from_stride = cairo_image_surface_get_stride(surface_);
  const int to_stride = cairo_image_surface_get_stride(black.surface_);
  const int w = width();
  const int h = height();
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = from + static_cast<std::ptrdiff_t>(y) * from_stride;
    unsigned char* dst = to + static_cast<std::ptrdiff_t>(y) * to_stride;
    for (int x = 0; x < w; ++x) {
      uint32_t argb;
      std::memcpy(&argb, src + 4 * x, sizeof argb);
      argb |= 0xff000000u;
      std::memcpy(dst + 4 * x, &argb, sizeof argb);
    }
  }
  cairo_surface_mark_dirty(black.surface_);
  return black;
}

bool Image::write_png(const std::string& path) const {
  return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

int Image::width() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }
int Image::height() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }

Rgba Image::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height()) return {};
  cairo_surface_flush(surface_);
  const unsigned char* row =
      cairo_image_surface_get_data(surface_) +
      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_);
  uint32_t argb;
  std::memcpy(&argb, row + 4 * x, sizeof argb);
  const uint32_t a = argb >> 24;
  if (a == 0) return {};
  auto straight = [a](uint32_t c) { return static_cast<uint8_t>((c * 255 + a / 2) / a); };
  return {straight((argb >> 16) & 0xff), straight((argb >> 8) & 0xff), straight(argb & 0xff),
          static_cast<uint8_t>(a)};
}

void Image::clear() {
  if (!surface_) return;
  cairo_t* cr = cairo_create(surface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// ---- Bitmaps --------------------------------------------------------------------

const Image* BitmapStore::find(const LoadedModule& module, int32_t id) {
  auto by_module = images_.find(std::string_view(module.name()));
  if (by_module == images_.end())
    by_module = images_.emplace(module.name(), std::map<int32_t, Image>{}).first;
  auto it = by_module->second.find(id);
  if (it == by_module->second.end()) {
    // Looked for once; a bitmap that is not there stays an empty image.
    const std::filesystem::path file = std::filesystem::path(module.path()).parent_path() /
                                       (module.name() + ".res") / (std::to_string(id) + ".png");
    std::filesystem::path raw = file;
    raw.replace_extension(".argb");
    // The raw form only while it is at least as new as the picture it holds.
    std::error_code ec;
    const auto png_time = std::filesystem::last_write_time(file, ec);
    const bool png_there = !ec;
    const auto raw_time = std::filesystem::last_write_time(raw, ec);
    Image image;
    bool from_raw = false;
    if (!ec && (!png_there || raw_time >= png_time)) {
      image = Image::read_raw(raw.string());
      from_raw = !image.empty();
    }
    if (image.empty() && png_there) image = Image::read_png(file.string());
    it = by_module->second.emplace(id, std::move(image)).first;
    if (from_raw) {
      raw.replace_extension(".opaque.argb");
      opaque_files_.emplace(&it->second, raw.string());
    }
  }
  return it->second.empty() ? nullptr : &it->second;
}

void BitmapStore::put(std::string_view module, int32_t id, Image image) {
  auto by_module = images_.find(module);
  if (by_module == images_.end())
    by_module = images_.emplace(std::string(module), std::map<int32_t, Image>{}).first;
  by_module->second[id] = std::move(image);
}

const Image& BitmapStore::opaque(const Image& image) {
  auto it = opaque_.find(&image);
  if (it != opaque_.end()) return it->second;
  Image made;
  if (auto file = opaque_files_.find(&image); file != opaque_files_.end()) {
    made = Image::read_raw(file->second);
    if (made.width() != image.width() || made.height() != image.height()) made = Image();
  }
  if (made.empty()) made = image.opaque_copy();
  return opaque_.emplace(&image, std::move(made)).first->second;
}

// ---- Faces ----------------------------------------------------------------------

// The font files of the faces, as the build found them; empty where it found
// none, and the face is then looked up by family through the system's font
// configuration.
#ifndef PANEL_FONT_SANS
#define PANEL_FONT_SANS ""
#endif
#ifndef PANEL_FONT_SANS_BOLD
#define PANEL_FONT_SANS_BOLD ""
#endif
#ifndef PANEL_FONT_SEGMENT
#define PANEL_FONT_SEGMENT ""
#endif
#ifndef PANEL_FONT_SEGMENT_BOLD
#define PANEL_FONT_SEGMENT_BOLD ""
#endif

namespace {

// A face read straight from its font file, or null when the file cannot be
// read. The lookup by family reads the system's whole font configuration
// first, which took a third of a new process's first frame.
// Each face has a FreeType library of its own, released with it: cairo may
// keep a face beyond the store that opened it.
cairo_font_face_t* face_from_file(const char* path) {
  if (path[0] == '\0') return nullptr;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path, 0, &face) != 0) {
    FT_Done_FreeType(library);
    return nullptr;
  }
  struct Owned {
    FT_Library library;
    FT_Face face;
  };
  static const cairo_user_data_key_t kOwnedKey{};
  auto* owned = new Owned{library, face};
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_status(font) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(font, &kOwnedKey, owned, [](void* data) {
        auto* o = static_cast<Owned*>(data);
        FT_Done_Face(o->face);
        FT_Done_FreeType(o->library);
        delete o;
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    delete owned;
    return nullptr;
  }
  return font;
}

}  // namespace

BitmapStore::~BitmapStore() {
  for (cairo_font_face_t* face : faces_) {
    if (face != nullptr) cairo_font_face_destroy(face);
  }
  if (file_face_options_ != nullptr) cairo_font_options_destroy(file_face_options_);
}

void BitmapStore::use_face(cairo_t* cr, Face face) {
  cairo_font_face_t*& font = faces_[face];
  if (font == nullptr) {
    static constexpr const char* kFiles[kFaceCount] = {PANEL_FONT_SANS, PANEL_FONT_SANS_BOLD,
                                                       PANEL_FONT_SEGMENT, PANEL_FONT_SEGMENT_BOLD};
    font = face_from_file(kFiles[face]);
    face_from_file_[face] = font != nullptr;
    if (font == nullptr) {
      const bool segment = face == kSegment || face == kSegmentBold;
      const bool bold = face == kSansBold || face == kSegmentBold;
      font = cairo_toy_font_face_create(segment ? "DSEG7 Classic" : "DejaVu Sans",
                                        CAIRO_FONT_SLANT_NORMAL,
                                        bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
  }
  cairo_set_font_face(cr, font);
  if (face_from_file_[face]) {
    // Hinted lightly, as the system's font configuration has these faces
    // drawn, so that the pictures are the same either way.
    if (file_face_options_ == nullptr) {
      file_face_options_ = cairo_font_options_create();
      cairo_font_options_set_hint_style(file_face_options_, CAIRO_HINT_STYLE_SLIGHT);
    }
    cairo_set_font_options(cr, file_face_options_);
  }
}

// ---- Gauges ---------------------------------------------------------------------

namespace {

using panel::Element;
using panel::ElementKind;

constexpr double kDegree = std::numbers::pi / 180.0;

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

bool has(const Element& e, uint32_t flag) { return (e.draw_flags & flag) != 0; }

struct Context {
  cairo_t* cr;
  const PlacedGauge& gauge;
  BitmapStore& bitmaps;
  const RenderOptions& options;

  const Image* bitmap(int64_t id) const {
    if (id < INT32_MIN || id > INT32_MAX) return nullptr;
    return bitmaps.find(*gauge.module, static_cast<int32_t>(id));
  }
};

// Paints a bitmap at the current origin: keyed (its transparent pixels left
// out) or opaque on black (its opaque form, made once).
void paint_bitmap(const Context& c, const Image& bitmap, bool keyed, bool smooth) {
  cairo_t* cr = c.cr;
  const Image& image = keyed ? bitmap : c.bitmaps.opaque(bitmap);
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, image.width(), image.height());
  cairo_fill(cr);
}

// Whole pixels unless the element is drawn smoothed.
double place(const Element& e, double v) { return has(e, panel::kDrawSmooth) ? v : std::round(v); }

void draw_static(const Context& c, const Element& e, const Image& image) {
  cairo_translate(c.cr, e.position.x, e.position.y);
  paint_bitmap(c, image, has(e, panel::kDrawTransparent), false);
}

void draw_needle(const Context& c, const ElementState& s, const Image& image) {
  const Element& e = *s.element;
  const panel::Affine t = needle_transform(e, finite_or_zero(s.value));
  cairo_t* cr = c.cr;
  const bool smooth = has(e, panel::kDrawSmooth);
  const Image& bitmap = has(e, panel::kDrawTransparent) ? image : c.bitmaps.opaque(image);
  // The turned bitmap painted through the whole-pixel box around its outline
  // grown by a pixel, the box's edge sharp: each pixel inside takes the
  // bitmap's pixel its centre falls on (or, smoothed, the blend of the four
  // around it, which fades out within a pixel of the bitmap's edge), and the
  // pixels beyond the bitmap sample nothing and are left as they were. An
  // upright box composites in one pass; the turned outline itself, for all
  // its fewer pixels, cost more (and, with smoothed edges, several times as
  // much) for the same picture.
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(bitmap.surface());
  cairo_matrix_t to_bitmap = m;
  if (cairo_matrix_invert(&to_bitmap) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pattern);
    return;
  }
  cairo_pattern_set_matrix(pattern, &to_bitmap);
  cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  const double w = bitmap.width() + 2.0, h = bitmap.height() + 2.0;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& [u, v] : {std::pair{-1.0, -1.0}, std::pair{w - 1, -1.0}, std::pair{w - 1, h - 1},
                             std::pair{-1.0, h - 1}}) {
    double x = u, y = v;
    cairo_matrix_transform_point(&m, &x, &y);
    x0 = std::fmin(x0, x);
    y0 = std::fmin(y0, y);
    x1 = std::fmax(x1, x);
    y1 = std::fmax(y1, y);
  }
  if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) {
    cairo_rectangle(cr, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                    std::ceil(y1) - std::floor(y0));
  } else {
    cairo_save(cr);
    cairo_transform(cr, &m);
    cairo_rectangle(cr, -1, -1, w, h);
    cairo_restore(cr);
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void set_colour(cairo_t* cr, uint32_t bgr) {
  cairo_set_source_rgb(cr, (bgr & 0xff) / 255.0, ((bgr >> 8) & 0xff) / 255.0,
                       ((bgr >> 16) & 0xff) / 255.0);
}

// The box of a string element with its top-left corner at the origin.
void draw_string_box(cairo_t* cr, const Element& e, BitmapStore& bitmaps) {
  const panel::StringParams& p = e.string;
  cairo_rectangle(cr, 0, 0, p.box_width, p.box_height);
  set_colour(cr, p.background);
  cairo_fill_preserve(cr);
  cairo_clip(cr);
  if (e.text == nullptr || e.text[0] == '\0') return;
  const std::string_view face = p.font ? p.font : "";
  const bool bold = p.weight >= 600;
  bitmaps.use_face(cr, face == "Quartz" ? (bold ? BitmapStore::kSegmentBold : BitmapStore::kSegment)
                                        : (bold ? BitmapStore::kSansBold : BitmapStore::kSans));
  // The text buffer is the module's; it is read only up to its capacity.
  const std::size_t length = e.text_capacity ? strnlen(e.text, e.text_capacity) : 0;
  // It is in the simulator's code page; cairo takes UTF-8 only.
  const std::string text = utf8_from_windows1252(std::string_view(e.text, length));
  double size = p.box_height * 0.72;
  cairo_set_font_size(cr, size);
  cairo_text_extents_t te;
  cairo_text_extents(cr, text.c_str(), &te);
  const double room = p.box_width * 0.92;
  if (te.x_advance > room) {
    size *= room / te.x_advance;
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, text.c_str(), &te);
  }
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  set_colour(cr, p.foreground);
  // Centred both ways on one line (placement 0x25): horizontally by the
  // advance, vertically by the face's ascent and descent.
  cairo_move_to(cr, (p.box_width - te.x_advance) / 2, (p.box_height + fe.ascent - fe.descent) / 2);
  cairo_show_text(cr, text.c_str());
}

void draw_string(const Context& c, const Element& e) {
  const panel::StringParams& p = e.string;
  if (p.box_width <= 0 || p.box_height <= 0) return;
  cairo_t* cr = c.cr;
  cairo_translate(cr, e.position.x, e.position.y);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Drawn once and copied while it stays the same, where the box lies on
  // whole device pixels (a copy elsewhere would not match a drawing).
  const bool on_pixels = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 &&
                         m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
  if (!on_pixels) {
    draw_string_box(cr, e, c.bitmaps);
    return;
  }
  BitmapStore::TextPicture& cached = c.bitmaps.text_picture(&e);
  const std::string_view text = e.text && e.text_capacity
                                    ? std::string_view(e.text, strnlen(e.text, e.text_capacity))
                                    : std::string_view{};
  const std::string_view font = p.font ? p.font : "";
  if (cached.image.empty() || cached.text != text || cached.font != font ||
      cached.weight != p.weight || cached.width != p.box_width || cached.height != p.box_height ||
      cached.foreground != p.foreground || cached.background != p.background) {
    if (cached.image.width() != p.box_width || cached.image.height() != p.box_height) {
      cached.image = Image(p.box_width, p.box_height);
    }
    if (cached.image.empty()) {
      draw_string_box(cr, e, c.bitmaps);
      return;
    }
    cairo_t* tc = cairo_create(cached.image.surface());
    draw_string_box(tc, e, c.bitmaps);
    cairo_destroy(tc);
    cached.text.assign(text);
    cached.font.assign(font);
    cached.weight = p.weight;
    cached.width = p.box_width;
    cached.height = p.box_height;
    cached.foreground = p.foreground;
    cached.background = p.background;
  }
  cairo_set_source_surface(cr, cached.image.surface(), 0, 0);
  cairo_rectangle(cr, 0, 0, p.box_width, p.box_height);
  cairo_fill(cr);
}

void draw_slider(const Context& c, const ElementState& s, const Image& image) {
  const Element& e = *s.element;
  const double dx = finite_or_zero(s.value * e.source.scale);
  const double dy = finite_or_zero(s.value_y * e.source_y.scale);
  cairo_translate(c.cr, e.position.x + place(e, dx), e.position.y + place(e, dy));
  paint_bitmap(c, image, has(e, panel::kDrawTransparent), has(e, panel::kDrawSmooth));
}

void draw_icon(const Context& c, const ElementState& s) {
  const Element& e = *s.element;
  int64_t index = panel::saturating_truncate<int32_t>(s.value);
  if (c.gauge.oldest_format) --index;
  if (index < 0) return;
  const Image* image = c.bitmap(int64_t{e.resource_id} + index);
  if (image == nullptr) return;
  draw_static(c, e, *image);
}

void draw_moving(const Context& c, const ElementState& s, const Image& strip) {
  const Element& e = *s.element;
  const Image* window = c.bitmap(int64_t{e.resource_id} + 1);
  if (window == nullptr) return;
  cairo_t* cr = c.cr;
  const double dx = place(e, moving_offset(e.source, s.value, strip.width(), window->width()));
  const double dy =
      place(e, moving_offset(e.source_y, s.value_y, strip.height(), window->height()));
  cairo_translate(cr, e.position.x, e.position.y);
  // The strip at its offset (keyed or opaque, as a bitmap is painted; nothing
  // beyond its edges), through the window's opaque pixels.
  const Image& image = has(e, panel::kDrawTransparent) ? strip : c.bitmaps.opaque(strip);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.surface());
  cairo_matrix_t to_strip;
  cairo_matrix_init_translate(&to_strip, -dx, -dy);
  cairo_pattern_set_matrix(pattern, &to_strip);
  cairo_pattern_set_filter(
      pattern, has(e, panel::kDrawSmooth) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, pattern);
  cairo_mask_surface(cr, window->surface(), 0, 0);
  cairo_pattern_destroy(pattern);
}

void draw_sprite(const Context& c, const ElementState& s, const Image& texture) {
  const Element& e = *s.element;
  cairo_t* cr = c.cr;
  const Image* window = c.bitmap(int64_t{e.resource_id} + kSpriteWindowOffset);
  if (window != nullptr) {
    cairo_rectangle(cr, e.position.x, e.position.y, window->width(), window->height());
    cairo_clip(cr);
  }
  auto magnification = [](float scale) {
    return std::isfinite(scale) && scale > 0 ? 1.0 / scale : 1.0;
  };
  cairo_save(cr);
  cairo_translate(cr, e.pivot.x + 0.5 + finite_or_zero(s.value * e.source.scale),
                  e.pivot.y + 0.5 + finite_or_zero(s.value_y * e.source_y.scale));
  cairo_rotate(cr, finite_or_zero(s.value_rotation * e.source_rotation.scale) * kDegree);
  cairo_scale(cr, magnification(e.texture_scale_x), magnification(e.texture_scale_y));
  cairo_translate(cr, -texture.width() / 2.0, -texture.height() / 2.0);
  paint_bitmap(c, texture, true, true);
  cairo_restore(cr);
  if (window != nullptr) {
    cairo_translate(cr, e.position.x, e.position.y);
    paint_bitmap(c, *window, true, false);
  }
}

void draw_element(const Context& c, const ElementState& s) {
  const Element& e = *s.element;
  if (e.kind == ElementKind::String) {
    draw_string(c, e);
    return;
  }
  const Image* image = c.bitmap(e.resource_id);
  if (e.kind == ElementKind::Icon) {
    draw_icon(c, s);
    return;
  }
  if (image == nullptr) return;
  switch (e.kind) {
    case ElementKind::Static:
      draw_static(c, e, *image);
      break;
    case ElementKind::Needle:
      draw_needle(c, s, *image);
      break;
    case ElementKind::Slider:
      draw_slider(c, s, *image);
      break;
    case ElementKind::Moving:
      draw_moving(c, s, *image);
      break;
    case ElementKind::Sprite:
      draw_sprite(c, s, *image);
      break;
    case ElementKind::String:
    case ElementKind::Icon:
      break;
  }
}

void draw_layer(const Context& c, const ElementState& s) {
  const Element& e = *s.element;
  if (has(e, panel::kDrawHidden)) return;
  cairo_t* cr = c.cr;
  const bool dim = c.options.night && !has(e, panel::kDrawBright);
  cairo_save(cr);
  if (dim) cairo_push_group(cr);
  draw_element(c, s);
  if (dim) {
    // Darken what the element drew, where it drew.
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    const double level = std::fmin(1.0, std::fmax(0.0, c.options.night_level));
    cairo_set_source_rgba(cr, 0, 0, 0, 1.0 - level);
    cairo_paint(cr);
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
  }
  cairo_restore(cr);
}

}  // namespace

void draw_gauge(cairo_t* cr, const PlacedGauge& gauge, BitmapStore& bitmaps,
                const RenderOptions& options) {
  const Context c{cr, gauge, bitmaps, options};
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, gauge.size.width, gauge.size.height);
  cairo_clip(cr);
  // Sprites lie beneath the gauge's face and show through its transparent
  // parts; everything else is drawn in chain order.
  for (const ElementState& s : gauge.elements) {
    if (s.element->kind == ElementKind::Sprite) draw_layer(c, s);
  }
  for (const ElementState& s : gauge.elements) {
    if (s.element->kind != ElementKind::Sprite) draw_layer(c, s);
  }
  cairo_restore(cr);
}

Image render_gauge(const PlacedGauge& gauge, BitmapStore& bitmaps, const RenderOptions& options) {
  Image image(std::max(1, gauge.size.width), std::max(1, gauge.size.height));
  if (image.empty()) return image;
  cairo_t* cr = cairo_create(image.surface());
  draw_gauge(cr, gauge, bitmaps, options);
  cairo_destroy(cr);
  return image;
}

}  // namespace panelhost
