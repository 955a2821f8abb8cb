// Standby attitude indicator "QMRT_KX4_STBY_AI", in the oldest gauge format.
// A pitch-and-bank sphere (a sprite the panel system shifts by 2.8 pixels per
// degree of pitch, token 78, within ±43 degrees, and turns against the bank,
// token 80, in degrees), a bank pointer turning about the instrument's centre,
// and a red OFF flag, shown beyond ±50 degrees of pitch or while token 136
// reads below 100. Nothing is written and no key event is sent; the caging
// knob is only part of the bezel picture.
//
// The gauge record has no mouse list or service callback of its own: its own
// seven routines install and register the mouse list and keep the module's
// token record for token 136 up to date. In this format each update callback
// receives its source's token record.
#include "standby/standby_ai.h"

#include <cstddef>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/sim_ids.h"

namespace standby {
namespace {

using namespace panel;
using namespace sim;

constexpr FailureEntry kFailure[] = {{8, 0, 0}, {}};

// Refreshed after the element updates of every tick, so the OFF flag follows
// it one tick late.
TokenRecord stby_power_var = {.id = tok::standby_power};

// One help-text tooltip over the whole gauge.
constexpr MouseRect kMouse[] = {
    mouse_parent({0, 0, 0, 0}, 0xa004),
    mouse_end_parent(),
    mouse_end(),
};

constexpr double kPitchLimit = 43;  // degrees: the sphere stops at ±120.4 pixels
constexpr double kFlagPitch = 50;   // degrees beyond which the OFF flag shows
// Token 136 from here up: the instrument has what it needs to show attitude.
constexpr double kPowerValid = 100;
// Icon values: the flag is seen for 1.0 and not seen for -1.0.
constexpr double kFlagShown = 1.0;
constexpr double kFlagHidden = -1.0;

// Sphere pitch: token 78 limited to ±43 degrees.
double PANEL_CALL sphere_pitch(TokenRecord* pitch) {
  const double v = pitch->value;
  if (v > kPitchLimit) return kPitchLimit;
  if (v < -kPitchLimit) return -kPitchLimit;
  return v;
}

// Bank pointer: token 80 plus 90 degrees. The pointer is drawn along its own
// +x axis; the quarter turn points it down at the bank scale on the lower arc
// with the wings level.
double PANEL_CALL bank_pointer(TokenRecord* bank) { return bank->value + 90; }

// OFF flag: beyond ±50 degrees of pitch, or while token 136 as last refreshed
// reads below 100. Token 136 is refreshed after the element updates, so the
// flag follows it one tick late.
double PANEL_CALL off_flag_state(TokenRecord* pitch) {
  const double v = pitch->value;
  if (v > kFlagPitch || v < -kFlagPitch) return kFlagShown;
  if (stby_power_var.value < kPowerValid) return kFlagShown;
  return kFlagHidden;
}

// The element chain in the oldest format's own records, one object holding
// them all so that each child list can name the next record. The records are
// fields named after the gauge's elements (core/element_ids.h), in their order.
namespace names = el::stby_ai;
struct Chain {
  OldStaticImage bezel;
  OldSprite sphere;
  OldNeedle bank_pointer;
  OldIcon off_flag;
  // links[e]: the child list of element e, holding the element after it.
  OldElement* links[names::kCount - 1][2];
  OldElement* list[2];  // the gauge's element list: {background, null}
};
#define STBY_AI_FIELD_OFFSET(name, index) offsetof(Chain, name),
constexpr std::size_t kFieldOffsets[] = {PANEL_STBY_AI_ELEMENTS(STBY_AI_FIELD_OFFSET)};
#undef STBY_AI_FIELD_OFFSET
constexpr bool in_element_order() {
  for (std::size_t i = 1; i < std::size(kFieldOffsets); ++i) {
    if (kFieldOffsets[i] <= kFieldOffsets[i - 1]) return false;
  }
  return true;
}
static_assert(in_element_order(), "the chain's records in the order of the gauge's elements");

constexpr OldElement common(ElementKind kind, int32_t resource, PixelPoint position,
                            PixelPoint pivot, uint32_t draw_flags, OldElement* const* child_list) {
  return {.kind = kind,
          .resource_id = resource,
          .position = position,
          .pivot = pivot,
          .gauge = &stby_ai_gauge,
          .child_list = child_list,
          .failure = kFailure,
          .draw_flags = draw_flags};
}

// clang-format off
constinit Chain chain = {
    // the bezel with the sphere window and bank scale
    .bezel = {.common = common(ElementKind::Static, 255, {0, 0}, {0, 0},
                               kDrawOldFormat | kDrawTransparent, chain.links[names::bezel])},
    // the pitch-and-bank sphere, its texture centred on (166,167)
    .sphere = {.common = common(ElementKind::Sprite, 4096, {47, 68}, {166, 167},
                                kDrawOldFormat | kDrawTransparent, chain.links[names::sphere]),
               .x_token = {},
               .x_update = nullptr,
               .x_scale = 1.0,
               .y_token = {.id = tok::pitch_deg},
               .y_update = sphere_pitch,
               .y_scale = 2.8,
               .rotation_token = {.id = tok::bank_deg},
               .rotation_update = nullptr,
               .rotation_scale = -1.0,
               .texture_scale_x = 0.65f,
               .texture_scale_y = 0.65f,
               .words = {74, 86}},
    // the bank pointer
    .bank_pointer = {.common = common(ElementKind::Needle, 4112, {165, 167}, {-66, 16}, kDrawImage,
                                      chain.links[names::bank_pointer]),
                    .token = {.id = tok::bank_deg},
                    .update = bank_pointer,
                    .words = {30, 167}},
    // the red OFF flag, the last element
    .off_flag = {.common = common(ElementKind::Icon, 4128, {74, 116}, {0, 0}, kDrawBrightImage,
                              nullptr),
             .token = {.id = tok::pitch_deg},
             .update = off_flag_state,
             .icon_mode = 1},
    .links = {{&chain.sphere.common, nullptr},
              {&chain.bank_pointer.common, nullptr},
              {&chain.off_flag.common, nullptr}},
    .list = {&chain.bezel.common, nullptr},
};
// clang-format on

// The element-list operations take the background of either format as the
// gauge's reference; the panel system tells the two apart by the gauge's
// header version.
Element* background() { return reinterpret_cast<Element*>(chain.list[0]); }

void PANEL_CALL query() { element_list_query(background()); }

void PANEL_CALL install(uint32_t word) {
  element_list_install(background(), word);
  mouse_list_install(kMouse, &stby_ai_gauge, chain.bezel.image_size);
  mouse_list_register(kMouse, &stby_ai_gauge);
}

void PANEL_CALL initialize() {
  element_list_initialize(background());
  initialize_var(&stby_power_var);
}

void PANEL_CALL update() {
  element_list_update(background());
  lookup_var(&stby_power_var);
}

void PANEL_CALL generate(uint32_t word) { element_list_generate(background(), word); }
void PANEL_CALL draw() { element_list_draw(background()); }

void PANEL_CALL kill() {
  mouse_list_unregister(kMouse, &stby_ai_gauge);
  element_list_kill(background());
}

}  // namespace

constinit GaugeHeader stby_ai_gauge = {
    .header_version = kGaugeHeaderVersionOld,
    .name = "QMRT_KX4_STBY_AI",
    .old_element_list = chain.list,
    .query = query,
    .install = install,
    .initialize = initialize,
    .update = update,
    .generate = generate,
    .draw = draw,
    .kill = kill,
    .reserved0 = 0,
    .default_width_mm = 100,
    .reserved1 = {},
    .mouse_rect = nullptr,
    .gauge_callback = nullptr,
};

}  // namespace standby
