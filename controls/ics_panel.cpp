// Intercom control panel "ICS Control Panel": the audio selector, a row of
// seven push buttons VHF 1, VHF 2, DME, ADF, NAV 1, NAV 2 and MKR.
//
// A button is lit while the simulator reports its audio selection on: tokens
// 874, 875, 879, 880, 877, 878 and 881 (the lit icons' own tokens), and for
// both VHF buttons also token 876 (both channels). A click sends the key
// events that switch the selection and plays "Sound\dfd_audiopanel.wav"; the
// two VHF buttons form a pair, and event 66466 selects both channels at
// once. On the first update tick after loading, the panel switches all seven
// selections off.
#include <array>
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::ics_panel;

constexpr int kButtons = 7;

// Lit state of buttons 1 to 7 (index 0 to 6), 0 or 1: written by the lit
// icons' update callbacks, acted on by the service callback of the next
// tick and read by the click handlers.
std::array<int32_t, kButtons> ics_button_lit = {};
// 1 once the start-up reset has been sent; once per load of the module.
int32_t ics_reset_done = 0;

TokenRecord audio_vhf_both_var = {.id = tok::audio_vhf_both};

constexpr const char* kClick = "Sound\\dfd_audiopanel.wav";

constexpr KeyEventId kVhfSelect[2] = {key::audio_vhf1_select, key::audio_vhf2_select};

// Sent with 0, in this order, at start-up: every selection off.
constexpr KeyEventId kResetEvents[] = {
    key::audio_vhf1_select,   key::audio_vhf2_select, key::audio_nav1_select,
    key::audio_nav2_select,   key::audio_dme_select,  key::audio_adf_select,
    key::audio_marker_select,
};

// Dark and lit element of each button.
struct ButtonElements {
  uint32_t dark;
  uint32_t lit;
};
constexpr ButtonElements kButtonElements[kButtons] = {
    {ids::vhf1_dark, ids::vhf1_lit}, {ids::vhf2_dark, ids::vhf2_lit},
    {ids::dme_dark, ids::dme_lit},   {ids::adf_dark, ids::adf_lit},
    {ids::nav1_dark, ids::nav1_lit}, {ids::nav2_dark, ids::nav2_lit},
    {ids::mkr_dark, ids::mkr_lit},
};

// Buttons 3 to 7: the event that switches the source on (sent with 1), and
// the events that switch it off (sent with 0, in order).
struct SourceButton {
  KeyEventId on;
  KeyEventId off[2];
  int off_count;
};
constexpr SourceButton kSourceButtons[] = {
    {key::audio_dme_select, {key::audio_dme_select, key::audio_dme_off}, 2},     // 3: DME
    {key::audio_adf_select, {key::audio_adf_select, key::audio_adf_off}, 2},     // 4: ADF
    {key::audio_nav1_select, {key::audio_nav1_off, key::audio_nav1_select}, 2},  // 5: NAV 1
    {key::audio_nav2_select, {key::audio_nav2_off, key::audio_nav2_select}, 2},  // 6: NAV 2
    {key::audio_marker_select, {key::audio_marker_select, 0}, 1},                // 7: MKR
};
static_assert(std::size(kSourceButtons) == kButtons - 2);

// Lit-state update of button B (1 to 7), the update callback of its lit
// icon. Always 0.0: the icons are switched with the hidden flag.
template <int B>
double PANEL_CALL lit_update(Element* element) {
  static_assert(B >= 1 && B <= kButtons);
  int32_t lit = element->source.token.value != 0 ? 1 : 0;
  if constexpr (B <= 2) {
    if (lit == 0) {
      lookup_var(&audio_vhf_both_var);
      lit = audio_vhf_both_var.value != 0 ? 1 : 0;
    }
  }
  ics_button_lit[B - 1] = lit;
  return 0.0;
}

void PANEL_CALL ics_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  if (phase != kPhasePreUpdate) return;
  if (ics_reset_done == 0) {
    ics_reset_done = 1;
    for (KeyEventId event : kResetEvents) trigger_key_event(event, 0);
  }
  Element* background = background_of(gauge);
  for (int b = 0; b < kButtons; ++b) {
    const bool lit = ics_button_lit[b] == 1;
    show_element_if(background, kButtonElements[b].lit, lit);
    show_element_if(background, kButtonElements[b].dark, !lit);
  }
}

// VHF button V (0 or 1): an unlit button becomes the selected one, or joins
// the lit one; clicking one of two lit buttons leaves the other; clicking the
// only lit one deselects it, without a click.
template <int V>
int32_t PANEL_CALL vhf_click(PointerRecord*, uint32_t) {
  constexpr int other = 1 - V;
  const bool own_lit = ics_button_lit[V] != 0;
  const bool other_lit = ics_button_lit[other] != 0;
  if (!own_lit) {
    trigger_key_event(other_lit ? key::audio_vhf_both_select : kVhfSelect[V], 1);
    play_click(kClick);
  } else if (other_lit) {
    play_click(kClick);
    trigger_key_event(kVhfSelect[other], 1);
    trigger_key_event(key::audio_vhf_both_select, 0);
  } else {
    trigger_key_event(kVhfSelect[V], 0);
  }
  return 0;
}

// Button B (3 to 7): one audio source on or off.
template <int B>
int32_t PANEL_CALL source_click(PointerRecord*, uint32_t) {
  const SourceButton& button = kSourceButtons[B - 3];
  if (ics_button_lit[B - 1] == 0) {
    trigger_key_event(button.on, 1);
  } else {
    for (int i = 0; i < button.off_count; ++i) trigger_key_event(button.off[i], 0);
  }
  play_click(kClick);
  return 0;
}

constexpr Element dark_icon(int32_t x) {
  return {.kind = ElementKind::Icon,
          .resource_id = 5006,
          .position = {x, 30},
          .draw_flags = kDrawImage,
          .icon_mode = 1};
}

template <int B>
constexpr Element lit_icon(int32_t x, uint32_t token) {
  return {.kind = ElementKind::Icon,
          .resource_id = 5012,
          .position = {x, 30},
          .draw_flags = kDrawImage | kDrawHidden,
          .source = {.token = {.id = token}, .update = lit_update<B>},
          .icon_mode = 1};
}

// clang-format off
constinit ElementChain ics_panel_chain{&ics_panel_gauge, {
    {ids::button_labels, static_image(5000, kDrawImage)},  // 0: panel with the button labels
    {ids::adf_dark, dark_icon(209)},  // 1: ADF dark
    {ids::adf_lit, lit_icon<4>(209, tok::audio_adf)},  // 2: ADF lit
    {ids::dme_dark, dark_icon(159)},  // 3: DME dark
    {ids::dme_lit, lit_icon<3>(159, tok::audio_dme)},  // 4: DME lit
    {ids::mkr_dark, dark_icon(359)},  // 5: MKR dark
    {ids::mkr_lit, lit_icon<7>(359, tok::audio_marker)},  // 6: MKR lit
    {ids::nav2_dark, dark_icon(309)},  // 7: NAV 2 dark
    {ids::nav2_lit, lit_icon<6>(309, tok::audio_nav2)},  // 8: NAV 2 lit
    {ids::nav1_dark, dark_icon(259)},  // 9: NAV 1 dark
    {ids::nav1_lit, lit_icon<5>(259, tok::audio_nav1)},  // 10: NAV 1 lit
    {ids::vhf2_dark, dark_icon(109)},  // 11: VHF 2 dark
    {ids::vhf2_lit, lit_icon<2>(109, tok::audio_vhf2)},  // 12: VHF 2 lit
    {ids::vhf1_dark, dark_icon(59)},  // 13: VHF 1 dark
    {ids::vhf1_lit, lit_icon<1>(59, tok::audio_vhf1)},  // 14: VHF 1 lit
}};
// clang-format on
static_assert(std::size(ics_panel_chain.elements) == ids::kCount);

constexpr bool elements_in_chain() {
  for (const ButtonElements& b : kButtonElements) {
    if (b.dark >= ids::kCount || b.lit != b.dark + 1) return false;
  }
  return true;
}
static_assert(elements_in_chain());

constexpr PixelBox kWholeButton = {0, 0, 49, 100};

constexpr MouseRect kIcsMouse[] = {
    mouse_parent({0, 0, 0, 0}),
    mouse_parent({0, 0, 45, 100}, 0xa722),  // left of the buttons
    mouse_end_parent(),
    mouse_parent({46, 0, 98, 100}),  // VHF 1 and VHF 2
    mouse_help_tooltip(0x3150),
    mouse_child({0, 0, 49, 100}, kCursorHand, kMouseLeftSingle, vhf_click<0>),
    mouse_child({50, 0, 49, 100}, kCursorHand, kMouseLeftSingle, vhf_click<1>),
    mouse_end_parent(),
    mouse_parent({246, 0, 49, 100}),  // NAV 1
    mouse_help_tooltip(0x324c),
    mouse_child(kWholeButton, kCursorHand, kMouseLeftSingle, source_click<5>),
    mouse_end_parent(),
    mouse_parent({296, 0, 49, 100}),  // NAV 2
    mouse_help_tooltip(0x324d),
    mouse_child(kWholeButton, kCursorHand, kMouseLeftSingle, source_click<6>),
    mouse_end_parent(),
    mouse_parent({346, 0, 49, 100}),  // MKR
    mouse_help_tooltip(0x3250),
    mouse_child(kWholeButton, kCursorHand, kMouseLeftSingle, source_click<7>),
    mouse_end_parent(),
    mouse_parent({146, 0, 49, 100}, 0xab1b),  // DME
    mouse_child(kWholeButton, kCursorHand, kMouseLeftSingle, source_click<3>),
    mouse_end_parent(),
    mouse_parent({196, 0, 49, 100}),  // ADF
    mouse_help_tooltip(0xaa57),
    mouse_child(kWholeButton, kCursorHand, kMouseLeftSingle, source_click<4>),
    mouse_end_parent(),
    mouse_parent({396, 0, 42, 100}, 0xa722),  // right of the buttons
    mouse_end_parent(),
    mouse_end_parent(),
    mouse_end(),
};

}  // namespace

constinit GaugeHeader ics_panel_gauge =
    gauge_record("ICS Control Panel", ics_panel_chain.list, 160, kIcsMouse, ics_service);

}  // namespace vintra
