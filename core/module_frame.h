// The frame every module is built on: its two exports, the gauge-table
// routines shared by all gauges of a newer-format module, the element walk
// that shows and hides elements by index, and the module routines.
#pragma once

#include <cstdint>

#include "core/gauge_model.h"

// Each module defines these two records in its module file; they are its only
// exports.
extern "C" {
extern panel::ModuleLinkage Linkage;
extern panel::ImportEntry ImportTable[2];
}

namespace panel {

// Module init and deinit: nothing to set up or tear down.
void PANEL_CALL module_init();
void PANEL_CALL module_deinit();

// Gauge-table routines of a newer-format module. Whichever gauge record they
// are taken from, they act on the background element of the first gauge in
// the module's gauge list.
void PANEL_CALL gauge_table_query();
void PANEL_CALL gauge_table_install(uint32_t word);
void PANEL_CALL gauge_table_initialize();
void PANEL_CALL gauge_table_update();
void PANEL_CALL gauge_table_generate(uint32_t word);
void PANEL_CALL gauge_table_draw();
void PANEL_CALL gauge_table_kill();

// Service callback of gauges that act on no phase.
void PANEL_CALL no_service(GaugeHeader* gauge, uint32_t phase, uint32_t extra);

// The element `index` steps down the chain from `start` (0 = start itself),
// or null when the chain ends first or there is no start.
Element* find_element(Element* start, uint32_t index);
// OR / clear `bits` in the draw flags of that element; nothing when none.
void set_element_flags(Element* start, uint32_t index, uint32_t bits);
void clear_element_flags(Element* start, uint32_t index, uint32_t bits);

// Hide or show element `index` of the gauge whose background is `background`.
inline void hide_element(Element* background, uint32_t index) {
  set_element_flags(background, index, kDrawHidden);
}
inline void show_element(Element* background, uint32_t index) {
  clear_element_flags(background, index, kDrawHidden);
}
// Shows element `index` while `shown` holds and hides it otherwise.
inline void show_element_if(Element* background, uint32_t index, bool shown) {
  if (shown) {
    show_element(background, index);
  } else {
    hide_element(background, index);
  }
}

// Plays a short wave file asynchronously by name, such as
// "sound\QMRT_Click3.wav"; a new click cuts off one still playing.
void play_click(const char* name);

}  // namespace panel

namespace panel {

// A newer-format gauge record: the module's shared gauge-table routines, the
// gauge's element list, mouse-area list and service callback.
constexpr GaugeHeader gauge_record(const char* name, Element* const* element_list,
                                   uint32_t default_width_mm, const MouseRect* mouse_rect,
                                   ServiceCallback gauge_callback) {
  return GaugeHeader{
      .header_version = kGaugeHeaderVersionNew,
      .name = name,
      .element_list = element_list,
      .query = gauge_table_query,
      .install = gauge_table_install,
      .initialize = gauge_table_initialize,
      .update = gauge_table_update,
      .generate = gauge_table_generate,
      .draw = gauge_table_draw,
      .kill = gauge_table_kill,
      .reserved0 = 0,
      .default_width_mm = default_width_mm,
      .reserved1 = {},
      .mouse_rect = mouse_rect,
      .gauge_callback = gauge_callback,
      .user_data = 0,
      .reserved2 = {},
  };
}

// Mouse-area records, so that a gauge's list reads like its table. Records
// that are not clickable carry cursor -1, no flags and no handler.
constexpr MouseRect mouse_parent(PixelBox box, uint32_t help_id = 0) {
  return {.kind = MouseKind::Parent, .box = box, .cursor = kCursorNone, .help_id = help_id};
}
constexpr MouseRect mouse_child(PixelBox box, int32_t cursor, uint32_t mouse_flags,
                                MouseHandler handler, uint32_t help_id = 0) {
  return {.kind = MouseKind::Child,
          .box = box,
          .cursor = cursor,
          .help_id = help_id,
          .mouse_flags = mouse_flags,
          .handler = handler};
}
constexpr MouseRect mouse_help_tooltip(uint32_t help_id) {
  return {.kind = MouseKind::Tooltip, .box = {}, .cursor = kCursorNone, .help_id = help_id};
}
constexpr MouseRect mouse_formatted_tooltip(const char* format, const MouseArgument* args) {
  return {.kind = MouseKind::Tooltip,
          .box = {},
          .cursor = kCursorNone,
          .event_id = kTooltipFormatted,
          .tooltip_format = format,
          .tooltip_args = args};
}
constexpr MouseRect mouse_end_parent() {
  return {.kind = MouseKind::EndParent, .cursor = kCursorNone};
}
constexpr MouseRect mouse_end() { return {.kind = MouseKind::End, .cursor = kCursorNone}; }

// A gauge that does not listen to the mouse.
inline constexpr MouseRect kNoMouseAreas[] = {mouse_end()};

}  // namespace panel

namespace panel {

// A static image element, such as a gauge's background at (0,0).
constexpr Element static_image(int32_t resource_id, uint32_t draw_flags,
                               PixelPoint position = {0, 0}) {
  return {.kind = ElementKind::Static,
          .resource_id = resource_id,
          .position = position,
          .draw_flags = draw_flags};
}

}  // namespace panel
