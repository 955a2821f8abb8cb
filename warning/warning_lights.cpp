// Master warning and master caution lights: "Vintra warning" on the 2D panel
// and "Vintra warning_vc" in the virtual cockpit. They flash while the
// annunciator has raised master warning or master caution, and a click on a
// light acknowledges it. The 2D gauge also sounds the looping tone
// "Sound\1000Hz.wav" (sound slot 0) while master warning flashes with panel
// power exactly 1.0 and token 604 advancing. Both show the two lights
// steadily during the annunciator's lamp test.
// Reads: master_warning_on, master_caution_on, master_warning_latched,
// lamp_test_active; tokens 604 (flash pacer), 769 (panel power), 1 (VC lamp
// test enable). Writes: master_warning_on, master_caution_on.
#include <cstdint>
#include <iterator>

#include "core/element_ids.h"
#include "core/module_frame.h"
#include "core/panel_service.h"
#include "core/shared_panel_state.h"
#include "core/sim_ids.h"
#include "core/vintra_v2_gauges.h"
#include "warning/sound_engine.h"

namespace vintra {
namespace {

using namespace panel;
using namespace sim;
// Element indices by name (core/element_ids.h).
namespace ids = el::warning;

constexpr uint16_t kToneSlot = 0;
constexpr const char* kToneFile = "Sound\\1000Hz.wav";
constexpr const char* kAcknowledgeClick = "sound\\QMRT_Click2.wav";

// A warning cycle is 37 advancing ticks (two flashes), a caution cycle 19.
constexpr int32_t kWarningCycle = 37;
constexpr int32_t kCautionCycle = 19;

// Token 604's value minus its value at the previous tick.
double warning_tick_delta = 0.0;

// The VC gauge's own flash counters, and whether its lamp test shows.
int32_t vc_warning_flash = 0;
int32_t vc_caution_flash = 0;
int32_t vc_lamp_test_enable = 1;

// Lit for counter values below 12 and from 19 to 29.
bool warning_lit(int32_t counter) { return counter < 12 || (counter >= 19 && counter <= 29); }
bool caution_lit(int32_t counter) { return counter < 12; }

// One flash step of a counter; at the end of its cycle it starts over
// without changing the light.
void flash_step(Element* background, uint32_t index, int32_t& counter, int32_t cycle,
                bool (*lit)(int32_t)) {
  if (counter >= cycle) {
    counter = 1;
    return;
  }
  ++counter;
  show_element_if(background, index, lit(counter));
}

bool powered() { return panel_power_var.value == 1.0; }

void stop_tone_if_playing() {
  if (sound_is_playing(kToneSlot) == 1) sound_stop(kToneSlot, 0);
}

void open_tone() {
  if (sound_open_device() == 0) sound_load(kToneSlot, kToneFile);
}

void warning_update_2d(Element* background) {
  lookup_var(&warning_pacer_var);
  lookup_var(&panel_power_var);
  warning_tick_delta = warning_pacer_var.value - warning_pacer_var.previous;
  warning_pacer_var.previous = warning_pacer_var.value;

  if (lamp_test_active != 0) {
    if (powered()) {
      stop_tone_if_playing();
      show_element(background, ids::master_warning_lit);
      show_element(background, ids::master_caution_lit);
    }
    return;
  }

  if (master_warning_on > 0 && warning_tick_delta > 0) {
    if (powered() && sound_is_playing(kToneSlot) == 0) {
      sound_play(kToneSlot, 1);
    } else if (!powered() && sound_is_playing(kToneSlot) == 1) {
      sound_stop(kToneSlot, 0);
    }
    flash_step(background, ids::master_warning_lit, master_warning_on, kWarningCycle, warning_lit);
  } else {
    stop_tone_if_playing();
    hide_element(background, ids::master_warning_lit);
    // A latched warning re-arms itself while the panel has no power, so an
    // acknowledgement does not survive a power loss.
    if (master_warning_latched == 1 && panel_power_var.value == 0.0) master_warning_on = 1;
  }

  if (master_caution_on > 0) {
    flash_step(background, ids::master_caution_lit, master_caution_on, kCautionCycle, caution_lit);
  } else {
    hide_element(background, ids::master_caution_lit);
  }
}

void warning_update_vc(Element* background) {
  if (lamp_test_active != 0) {
    if (vc_lamp_test_enable == 1) {
      show_element(background, ids::master_warning_lit);
      show_element(background, ids::master_caution_lit);
    }
    return;
  }
  if (master_warning_on > 0) {
    flash_step(background, ids::master_warning_lit, vc_warning_flash, kWarningCycle, warning_lit);
  } else {
    hide_element(background, ids::master_warning_lit);
  }
  if (master_caution_on > 0) {
    flash_step(background, ids::master_caution_lit, vc_caution_flash, kCautionCycle, caution_lit);
  } else {
    hide_element(background, ids::master_caution_lit);
  }
}

void PANEL_CALL warning_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  switch (phase) {
    case kPhasePreInstall:
      open_tone();
      break;
    case kPhasePreUpdate:
      warning_update_2d(background_of(gauge));
      break;
    case kPhasePreKill:
      stop_tone_if_playing();
      sound_free(kToneSlot);
      sound_close_device();
      break;
    default:
      break;
  }
}

void PANEL_CALL warning_vc_service(GaugeHeader* gauge, uint32_t phase, uint32_t) {
  switch (phase) {
    case kPhasePreInstall:
      open_tone();
      break;
    case kPhasePreUpdate:
      warning_update_vc(background_of(gauge));
      break;
    case kPhasePreKill:
      sound_free(kToneSlot);
      sound_close_device();
      break;
    default:
      break;
  }
}

double PANEL_CALL light_off(Element*) { return 0.0; }

// VC element 2: token 1 at exactly 0.0 keeps the lamp test from showing.
double PANEL_CALL vc_lamp_test_reader(Element* element) {
  vc_lamp_test_enable = element->source.token.value == 0.0 ? 0 : 1;
  return 1.0;
}

int32_t PANEL_CALL acknowledge_warning(PointerRecord*, uint32_t) {
  play_click(kAcknowledgeClick);
  if (master_warning_on > 0) master_warning_on = 0;
  return 1;
}

int32_t PANEL_CALL acknowledge_caution(PointerRecord*, uint32_t) {
  play_click(kAcknowledgeClick);
  if (master_caution_on > 0) master_caution_on = 0;
  return 1;
}

int32_t PANEL_CALL acknowledge_warning_vc(PointerRecord*, uint32_t) {
  play_click(kAcknowledgeClick);
  if (vc_warning_flash > 0) {
    vc_warning_flash = 0;
    master_warning_on = 0;
  }
  return 1;
}

int32_t PANEL_CALL acknowledge_caution_vc(PointerRecord*, uint32_t) {
  play_click(kAcknowledgeClick);
  if (vc_caution_flash > 0) {
    vc_caution_flash = 0;
    master_caution_on = 0;
  }
  return 1;
}

constexpr FailureEntry kLampFailure[] = {{20, 3, 0}, {}};
constexpr FailureEntry kUnusedFailure[] = {{20, 2, 0}, {}};
constexpr uint32_t kIconMode = 3;

constexpr Element icon(int32_t resource, PixelPoint position, uint32_t flags,
                       const FailureEntry* failure, uint32_t token, UpdateCallback update) {
  return {.kind = ElementKind::Icon,
          .resource_id = resource,
          .position = position,
          .failure = failure,
          .draw_flags = flags,
          .source = {.token = {.id = token}, .update = update},
          .icon_mode = kIconMode};
}

constexpr uint32_t kClick = kMouseLeftSingle;

constexpr MouseRect kMouse2d[] = {
    mouse_parent({0, 0, 0, 0}, 0xab3c),  // warning light
    mouse_child({30, 0, 139, 55}, kCursorHand, kClick, acknowledge_warning),
    mouse_parent({0, 63, 202, 67}, 0xab4c),  // caution light
    mouse_child({31, 8, 137, 58}, kCursorHand, kClick, acknowledge_caution),
    mouse_end_parent(),
    mouse_end_parent(),
    mouse_end(),
};

constexpr MouseRect kMouseVc[] = {
    mouse_parent({0, 0, 0, 0}, 0xab3c),
    mouse_child({30, 0, 139, 55}, kCursorHand, kClick, acknowledge_warning_vc),
    mouse_parent({0, 63, 202, 67}, 0xab4c),
    mouse_child({31, 8, 137, 58}, kCursorHand, kClick, acknowledge_caution_vc),
    mouse_end_parent(),
    mouse_end_parent(),
    mouse_end(),
};

// The lit lamps: bright, not keyed, hidden until they light.
constexpr uint32_t kLitLamp = kDrawBright | kDrawErase | kDrawHidden;  // 0x40000006
constexpr uint32_t kUnusedIcon = kDrawErase | kDrawHidden;             // 0x40000002

constexpr Element lamp(int32_t resource, PixelPoint position) {
  return icon(resource, position, kLitLamp, kLampFailure, 0, light_off);
}

// clang-format off
constinit ElementChain warning_chain{&warning_gauge, {
    {ids::housings, static_image(1048, kDrawImage)},  // 0: housings
    {ids::master_caution_lit, lamp(1060, {38, 87})},  // 1: MASTER CAUTION lit
    // 2: never shown
    {ids::unused_lamp, icon(1054, {35, 16}, kUnusedIcon, kUnusedFailure, tok::electrics_on, light_off)},
    {ids::master_warning_lit, lamp(1054, {36, 15})},  // 3: MASTER WARNING lit
}};
static_assert(std::size(warning_chain.elements) == ids::kCount);
constinit ElementChain warning_vc_chain{&warning_vc_gauge, {
    {ids::housings, static_image(1048, kDrawImage)},
    {ids::master_caution_lit, lamp(1060, {38, 87})},
    {ids::unused_lamp, icon(1054, {35, 16}, kUnusedIcon, kUnusedFailure, tok::electrics_on, vc_lamp_test_reader)},
    {ids::master_warning_lit, lamp(1054, {36, 15})},
}};
// clang-format on
static_assert(std::size(warning_vc_chain.elements) == ids::kCount);

}  // namespace

constinit GaugeHeader warning_gauge =
    gauge_record("Vintra warning", warning_chain.list, 60, kMouse2d, warning_service);
constinit GaugeHeader warning_vc_gauge =
    gauge_record("Vintra warning_vc", warning_vc_chain.list, 60, kMouseVc, warning_vc_service);

}  // namespace vintra
