// The gauge model shared by the modules and the panel system that loads them:
// module and import records, gauge records, element records with their token
// records, nonlinearity tables and failure records, mouse-area lists with
// their tooltips, and the numbers (phases, mouse flags, cursors, draw flags)
// that gauges use. Fields marked host-owned are zero in the data and belong to
// the panel system; everything else is complete at load time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The calling convention of every function that crosses the module boundary,
// in either direction: the simulator is a 32-bit Windows program that calls
// and is called with the convention of the system's own interfaces, and a
// mismatch corrupts the stack at the first call. The record types name it, so
// a callback written without it does not compile on that target.
#if defined(_WIN32) && defined(__i386__)
#define PANEL_CALL __stdcall
#else
#define PANEL_CALL
#endif

namespace panel {

struct GaugeHeader;
struct Element;
struct TokenRecord;
struct PointerRecord;
struct MouseRect;
struct PanelServices;

// ---- Numbers used by every gauge -------------------------------------------

// Service phases passed to a gauge's service callback.
inline constexpr uint32_t kPhasePreInstall = 2;
inline constexpr uint32_t kPhasePreInitialize = 4;
inline constexpr uint32_t kPhasePreUpdate = 6;
inline constexpr uint32_t kPhasePreKill = 12;

// Draw flags. Gauge code only ever sets and clears the hidden flag.
inline constexpr uint32_t kDrawTransparent = 0x00000001;
inline constexpr uint32_t kDrawErase = 0x00000002;
inline constexpr uint32_t kDrawBright = 0x00000004;
inline constexpr uint32_t kDrawOldFormat = 0x00000010;
inline constexpr uint32_t kDrawSmooth = 0x00000080;
inline constexpr uint32_t kDrawNightLit = 0x00004000;
inline constexpr uint32_t kDrawHidden = 0x40000000;

// The combinations the gauges' records use; a record that starts hidden adds
// kDrawHidden.
// An image drawn over what is beneath, its transparent colour keyed out.
inline constexpr uint32_t kDrawImage = kDrawErase | kDrawTransparent;  // 0x3
// The same, lit by the panel lighting at night: faces, levers, switches.
inline constexpr uint32_t kDrawLitImage = kDrawNightLit | kDrawImage;  // 0x4003
// A needle or moving part that is also smoothed.
inline constexpr uint32_t kDrawLitSmooth = kDrawLitImage | kDrawSmooth;  // 0x4083
inline constexpr uint32_t kDrawSmoothImage = kDrawSmooth | kDrawImage;   // 0x83
// Lamps and readouts, which shine by themselves at night.
inline constexpr uint32_t kDrawBrightImage = kDrawBright | kDrawImage;  // 0x7
// The two that most often start hidden.
inline constexpr uint32_t kDrawLitHidden = kDrawLitImage | kDrawHidden;        // 0x40004003
inline constexpr uint32_t kDrawBrightHidden = kDrawBrightImage | kDrawHidden;  // 0x40000007

// Mouse flags of a clickable area: which pointer actions reach its handler.
// The composite values in the gauges' data are ORs of these.
inline constexpr uint32_t kMouseLeftSingle = 0x20000000;
inline constexpr uint32_t kMouseLeftDrag = 0x00800000;
inline constexpr uint32_t kMouseDownRepeat = 0x00200000;
inline constexpr uint32_t kMouseWheelUp = 0x00004000;
inline constexpr uint32_t kMouseWheelDown = 0x00002000;
// A click that keeps calling the handler for every move while the button is
// held (levers, knobs, strips).
inline constexpr uint32_t kMouseLeftDragging = kMouseLeftSingle | kMouseLeftDrag;  // 0x20800000
// A click that the handler gets again at every tick while the button is held.
inline constexpr uint32_t kMouseLeftRepeating = kMouseLeftSingle | kMouseDownRepeat;  // 0x20200000

// Cursors.
inline constexpr int32_t kCursorNone = -1;
inline constexpr int32_t kCursorUpArrow = 1;
inline constexpr int32_t kCursorDownArrow = 2;
inline constexpr int32_t kCursorHand = 5;
inline constexpr int32_t kCursorCrosshair = 6;

inline constexpr uint32_t kGaugeHeaderVersionNew = 800;
inline constexpr uint32_t kGaugeHeaderVersionOld = 610;

// ---- Module records ----------------------------------------------------------

using ModuleRoutine = void(PANEL_CALL*)();

// The id every module's `Linkage` carries.
inline constexpr uint32_t kModuleLinkageId = 0x13;
// The module version names the panel system a module was written for: the
// current one (the main module), the previous one (the wiper module) and the
// oldest (the standby attitude indicator).
inline constexpr uint32_t kModuleVersionCurrent = 0x900;
inline constexpr uint32_t kModuleVersionPrevious = 0x800;
inline constexpr uint32_t kModuleVersionOldest = 0;

// Exported as `Linkage`.
struct ModuleLinkage {
  uint32_t module_id = {};  // kModuleLinkageId
  ModuleRoutine module_init = {};
  ModuleRoutine module_deinit = {};
  uint32_t reserved1 = {};
  uint32_t reserved2 = {};
  uint32_t module_version = {};   // one of kModuleVersion*
  GaugeHeader** gauge_list = {};  // ended by a null entry
};

// One entry of `ImportTable`; the panel system stores its service table into
// the reference of the entry with id 0x0F when it loads the module.
struct ImportEntry {
  uint32_t service_id = {};
  PanelServices* table = {};
};
inline constexpr uint32_t kPanelServiceId = 0x0F;

// ---- Token records -----------------------------------------------------------

// The gauge's handle on one numbered simulator variable. Some variables
// deliver a 32-bit integer in the first four bytes of the value field instead
// of a 64-bit float; read those with token_int32().
struct TokenRecord {
  uint32_t id = {};          // 0 = no variable
  void* host_ref = {};       // host-owned
  uint32_t value_type = {};  // host-owned
  double value = {};         // current value
  double previous = {};      // previous value; only gauge code writes it
};

inline int32_t token_int32(const TokenRecord& token) {
  int32_t v;
  std::memcpy(&v, &token.value, sizeof v);
  return v;
}

// ---- Element records ---------------------------------------------------------

enum class ElementKind : uint32_t {
  Static = 0,
  Needle = 1,
  String = 2,
  Slider = 3,
  Icon = 4,
  Moving = 5,
  Sprite = 6,  // oldest format only
};

struct PixelPoint {
  int32_t x = {};
  int32_t y = {};
};

struct PixelBox {
  int32_t x = {};
  int32_t y = {};
  int32_t width = {};
  int32_t height = {};
};

struct PixelSize {
  int32_t width = {};
  int32_t height = {};
};

// Needle table entry: the needle points at (x, y) of the background bitmap
// when it shows `value`. `angle` is 0 in the data and belongs to the host.
struct NonlinearityEntry {
  PixelPoint point = {};
  double value = {};
  double angle = {};
};

// Failure list entry; a list ends with an all-zero entry. The gauges never
// read it; the panel system applies it.
struct FailureEntry {
  uint32_t key = {};
  uint32_t action = {};
  uint32_t reserved = {};
};

// The failure lists several gauges' records share: the dial needles, the
// fuel flow and fuel quantity gauges, and lamps, legends and pointers.
inline constexpr FailureEntry kDialNeedleFailure[] = {{20, 2, 0}, {2, 2, 0}, {}};
inline constexpr FailureEntry kFuelFailure[] = {{20, 2, 0}, {10, 2, 0}, {}};
inline constexpr FailureEntry kLampFailure[] = {{20, 3, 0}, {}};

// Element update callback (newer format): receives its element, returns the
// value the element shows.
using UpdateCallback = double(PANEL_CALL*)(Element*);
// Element update callback of the oldest format: receives the token record of
// the source it belongs to.
using TokenUpdateCallback = double(PANEL_CALL*)(TokenRecord*);

// One value source of an element: a token record and the callback that turns
// it into the element's value. Needles, strings and icons have one; sliders
// and moving images one per axis; the sprite one each for x, y and rotation.
struct ElementSource {
  TokenRecord token = {};
  UpdateCallback update = {};
  double scale = {};    // sliders and sprites: pixels per unit of value
  double minimum = {};  // moving images: the value range the strip spans
  double maximum = {};
};

struct StringParams {
  int32_t box_width = {};
  int32_t box_height = {};
  uint32_t foreground = {};  // 0x00BBGGRR
  uint32_t background = {};
  uint32_t highlight = {};
  const char* font = {};  // face name, at most 31 characters
  int32_t weight = {};
  uint32_t charset = {};
  uint32_t placement = {};  // 0x25: centred both ways on one line
  uint32_t characters = {};
};

struct Element {
  ElementKind kind = {};
  int32_t resource_id = {};  // -1 for strings
  PixelPoint position = {};
  PixelPoint previous_position = {};  // host-owned
  PixelPoint pivot = {};              // needles and sprites
  GaugeHeader* gauge = {};            // owning gauge
  Element* previous = {};             // host-owned
  Element* const* child_list = {};    // {next, null} or null for the last element
  const FailureEntry* failure = {};
  uint32_t draw_flags = {};
  uint32_t reserved[2] = {};

  // Needle, string and icon: the single source. Slider, moving image and
  // sprite: the x source.
  ElementSource source = {};
  // Slider, moving image and sprite: the y source.
  ElementSource source_y = {};
  // Sprite: the rotation source.
  ElementSource source_rotation = {};

  const NonlinearityEntry* table = {};  // needle; null when the needle has none
  uint32_t table_count = {};
  uint32_t icon_mode = {};  // icons
  StringParams string = {};
  char* text = {};              // host-owned buffer the string callback writes into
  uint32_t text_capacity = {};  // host-owned: size of that buffer in bytes
  PixelSize image_size = {};    // host-owned: size of the bitmap as the host loaded it
  // Sprites, which only the oldest format has; the panel system's picture of
  // such an element (OldSprite below) carries them here.
  float texture_scale_x = {};
  float texture_scale_y = {};
  int32_t extra_words[2] = {};  // the oldest needle's and sprite's drawing words
};

// ---- Element records of the oldest format ------------------------------------
// A gauge of header version 610 keeps its elements in records laid out field
// by field as that panel system reads them: the common fields, then each
// value source as a token record directly followed by its update callback,
// then the kind's own fields in their order. Only the kinds the standby
// attitude indicator uses exist here. Each record begins with its common
// fields, so a reference to the common fields is a reference to the record.

struct OldElement {
  ElementKind kind = {};
  int32_t resource_id = {};
  PixelPoint position = {};
  PixelPoint previous_position = {};   // host-owned
  PixelPoint pivot = {};               // needles; the sprite's texture centre
  GaugeHeader* gauge = {};             // owning gauge
  OldElement* previous = {};           // host-owned
  OldElement* const* child_list = {};  // {next, null} or null for the last element
  const FailureEntry* failure = {};
  uint32_t draw_flags = {};
  uint32_t reserved[2] = {};
};

struct OldStaticImage {
  OldElement common = {};
  // Host-owned, after the record's own fields: the bitmap's size as the host
  // loaded it, which the gauge's install routine hands to the mouse list.
  PixelSize image_size = {};
};

// Each value source of a record is a token record directly followed by the
// callback that turns the token's value into the source's value (with no
// callback the value is the token's), as two fields of the record itself.
struct OldNeedle {
  OldElement common = {};
  TokenRecord token = {};
  TokenUpdateCallback update = {};
  // No nonlinearity table: three zero words.
  const NonlinearityEntry* table = {};
  uint32_t table_count = {};
  uint32_t reserved = {};
  int32_t words[2] = {};  // drawing words
};

struct OldIcon {
  OldElement common = {};
  TokenRecord token = {};
  TokenUpdateCallback update = {};
  uint32_t icon_mode = {};
};

// An image turned and shifted behind the gauge's face by three sources.
struct OldSprite {
  OldElement common = {};
  TokenRecord x_token = {};
  TokenUpdateCallback x_update = {};
  double x_scale = {};  // pixels per unit of value
  TokenRecord y_token = {};
  TokenUpdateCallback y_update = {};
  double y_scale = {};
  TokenRecord rotation_token = {};
  TokenUpdateCallback rotation_update = {};
  double rotation_scale = {};  // turns by value times scale, in degrees
  float texture_scale_x = {};  // the texture drawn at this part of its size
  float texture_scale_y = {};
  int32_t words[2] = {};  // drawing words
};

// ---- Mouse-area lists -------------------------------------------------------

enum class MouseKind : uint32_t {
  End = 0,
  Parent = 1,
  Child = 2,
  EndParent = 3,
  Tooltip = 4,
};

// A mouse handler gets the pointer relative to the top-left corner of the
// child area that was hit and returns 0 or 1.
using MouseHandler = int32_t(PANEL_CALL*)(PointerRecord*, uint32_t mouse_flags);
// Argument callback of a formatted tooltip.
using ArgumentCallback = double(PANEL_CALL*)(double token_value, const void* host_context);

struct PointerRecord {
  int32_t x = {};
  int32_t y = {};
  uint32_t host_word = {};
  const MouseRect* area = {};
};

// One argument of a formatted tooltip; a list ends with an entry whose
// callback is null.
struct MouseArgument {
  uint32_t token = {};  // 0 = none
  ArgumentCallback callback = {};
};

// Event id of a tooltip record that carries a formatted tooltip.
inline constexpr uint32_t kTooltipFormatted = 1;

struct MouseRect {
  MouseKind kind = {};
  PixelBox box = {};  // relative to the enclosing parent; (0,0,0,0) covers it
  int32_t cursor = {};
  uint32_t help_id = {};
  uint32_t mouse_flags = {};
  uint32_t event_id = {};
  MouseHandler handler = {};
  const char* tooltip_format = {};  // formatted tooltips: "... %1!d! ..."
  const MouseArgument* tooltip_args = {};
};

// ---- Gauge records -------------------------------------------------------------

using ServiceCallback = void(PANEL_CALL*)(GaugeHeader*, uint32_t phase, uint32_t extra);
using GaugeRoutine = void(PANEL_CALL*)();
using GaugeRoutineWord = void(PANEL_CALL*)(uint32_t);

struct GaugeHeader {
  uint32_t header_version = {};  // 800, or 610 for the oldest format
  const char* name = {};
  // {background, null}: records of the newer format, or of the oldest one
  // in a gauge of header version 610.
  union {
    Element* const* element_list = {};
    OldElement* const* old_element_list;
  };
  GaugeRoutine query = {};
  GaugeRoutineWord install = {};
  GaugeRoutine initialize = {};
  GaugeRoutine update = {};
  GaugeRoutineWord generate = {};
  GaugeRoutine draw = {};
  GaugeRoutine kill = {};
  uint32_t reserved0 = {};
  uint32_t default_width_mm = {};
  uint32_t reserved1[9] = {};
  // The oldest format ends here: its last two fields are null.
  const MouseRect* mouse_rect = {};
  ServiceCallback gauge_callback = {};
  uint32_t user_data = {};
  uint32_t reserved2[4] = {};
};

// The background of a newer-format gauge (none for the oldest format).
inline Element* background_of(const GaugeHeader* gauge) {
  if (gauge == nullptr || gauge->header_version == kGaugeHeaderVersionOld) return nullptr;
  return gauge->element_list ? gauge->element_list[0] : nullptr;
}

inline OldElement* old_background_of(const GaugeHeader* gauge) {
  if (gauge == nullptr || gauge->header_version != kGaugeHeaderVersionOld) return nullptr;
  return gauge->old_element_list ? gauge->old_element_list[0] : nullptr;
}

// An element with the index its name (core/element_ids.h) gives it. A chain
// built from these is checked at compile time: an element out of its named
// place calls element_out_of_place(), which no constant evaluation may.
struct PlacedElement {
  uint32_t index;
  Element element;
};
inline void element_out_of_place() {}

// A gauge's elements in chain order, each checked against its name's index.
template <std::size_t N>
struct PlacedElements {
  Element at[N];
  constexpr PlacedElements(const PlacedElement (&placed)[N]) : at{} {
    for (std::size_t i = 0; i < N; ++i) {
      if (placed[i].index != i) element_out_of_place();
      at[i] = placed[i].element;
    }
  }
};

// An element chain held in one object: the background first, each element's
// child list naming the next. Built at compile time so the records are
// complete when the module loads.
template <std::size_t N>
struct ElementChain {
  static_assert(N >= 1, "a gauge has at least its background element");
  Element elements[N];
  Element* links[N][2];
  Element* list[2];  // the gauge's element list: {background, null}

  constexpr ElementChain(GaugeHeader* gauge, const Element (&chain)[N])
      : elements{}, links{}, list{&elements[0], nullptr} {
    for (std::size_t i = 0; i < N; ++i) {
      elements[i] = chain[i];
      elements[i].gauge = gauge;
      links[i][0] = i + 1 < N ? &elements[i + 1] : nullptr;
      links[i][1] = nullptr;
      elements[i].child_list = i + 1 < N ? links[i] : nullptr;
    }
  }
  constexpr ElementChain(GaugeHeader* gauge, const PlacedElements<N>& chain)
      : ElementChain(gauge, chain.at) {}
  constexpr ElementChain(GaugeHeader* gauge, const PlacedElement (&chain)[N])
      : ElementChain(gauge, PlacedElements<N>(chain)) {}
  Element& operator[](std::size_t index) { return elements[index]; }
};

}  // namespace panel
