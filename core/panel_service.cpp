// Calls into the panel system through the table stored in this module's
// `ImportTable`. Compiled into every module, so each reaches its own export.
#include "core/panel_service.h"

#include "core/module_frame.h"

namespace panel {
namespace {

// Op cannot be deduced, so every helper names it, while Args follow from the helper's own
// parameters. The byte offset picks the slot at compile time: MouseListInstall at 0x80 gives slot
// 32, and PostKeyEvent at 0x13c gives slot 79, the last of the 80.
template <typename Op, typename... Args>
void call(Args... args) {
  // The table pointer is read afresh on each call and nothing is cached. A null pointer or an
  // empty slot both yield a null fn, so the call is skipped without any sign to the caller.
  if (auto fn = service_slot<Op>(ImportTable[0].table)) fn(args...);
}

}  // namespace

void element_list_query(Element* element) { call<op::ElementListQuery>(element); }
void element_list_install(Element* element, uint32_t word) {
  call<op::ElementListInstall>(element, word);
}
void element_list_initialize(Element* element) { call<op::ElementListInitialize>(element); }
void element_list_update(Element* element) { call<op::ElementListUpdate>(element); }
void element_list_generate(Element* element, uint32_t word) {
  call<op::ElementListGenerate>(element, word);
}
void element_list_draw(Element* element) { call<op::ElementListDraw>(element); }
void element_list_kill(Element* element) { call<op::ElementListKill>(element); }

void mouse_list_install(const MouseRect* list, GaugeHeader* gauge, PixelSize size) {
  call<op::MouseListInstall>(list, gauge, size);
}
void mouse_list_register(const MouseRect* list, GaugeHeader* gauge) {
  call<op::MouseListRegister>(list, gauge);
}
void mouse_list_unregister(const MouseRect* list, GaugeHeader* gauge) {
  call<op::MouseListUnregister>(list, gauge);
}

void trigger_key_event(KeyEventId event, int32_t value) { call<op::TriggerKeyEvent>(event, value); }
void post_key_event(KeyEventId event, int32_t value) { call<op::PostKeyEvent>(event, value); }
void initialize_var(TokenRecord* token) { call<op::InitializeVar>(token); }
// If the slot is empty the record is left untouched, so the caller goes on reading what it held
// before.
void lookup_var(TokenRecord* token) { call<op::LookupVar>(token); }

// A skipped call writes no result either, so callers should give their result variables a value
// beforehand.
void execute_calculator_code(const char* expression, double* float_result, int32_t* int_result,
                             const char** text_result) {
  call<op::ExecuteCalculatorCode>(expression, float_result, int_result, text_result);
}

}  // namespace panel
