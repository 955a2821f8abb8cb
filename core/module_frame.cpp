#include "core/module_frame.h"

#include "core/panel_service.h"
#include "platform/platform.h"

namespace panel {
namespace {

Element* first_gauge_background() {
  return Linkage.gauge_list ? background_of(Linkage.gauge_list[0]) : nullptr;
}

}  // namespace

void PANEL_CALL module_init() {}
void PANEL_CALL module_deinit() {}

void PANEL_CALL gauge_table_query() { element_list_query(first_gauge_background()); }
void PANEL_CALL gauge_table_install(uint32_t word) {
  element_list_install(first_gauge_background(), word);
}
void PANEL_CALL gauge_table_initialize() { element_list_initialize(first_gauge_background()); }
void PANEL_CALL gauge_table_update() { element_list_update(first_gauge_background()); }
void PANEL_CALL gauge_table_generate(uint32_t word) {
  element_list_generate(first_gauge_background(), word);
}
void PANEL_CALL gauge_table_draw() { element_list_draw(first_gauge_background()); }
void PANEL_CALL gauge_table_kill() { element_list_kill(first_gauge_background()); }

void PANEL_CALL no_service(GaugeHeader*, uint32_t, uint32_t) {}

Element* find_element(Element* start, uint32_t index) {
  Element* current = start;
  for (uint32_t step = 0; current != nullptr && step < index; ++step) {
    current = current->child_list ? current->child_list[0] : nullptr;
  }
  return current;
}

void set_element_flags(Element* start, uint32_t index, uint32_t bits) {
  if (Element* element = find_element(start, index)) element->draw_flags |= bits;
}

void clear_element_flags(Element* start, uint32_t index, uint32_t bits) {
  if (Element* element = find_element(start, index)) element->draw_flags &= ~bits;
}

void play_click(const char* name) { platform_play_sound_file(name); }

}  // namespace panel
