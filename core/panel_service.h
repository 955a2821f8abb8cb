// The panel system's service table as the modules see it: an array of
// function slots addressed by their byte offset on the 32-bit target
// (slot = offset / 4), and the signature of the operation in each slot. The
// panel system fills the slots; a module calls them through the typed helpers
// below, which fetch the table the panel system stored in the module's own
// `ImportTable`.
#pragma once

#include <cstdint>

#include "core/gauge_model.h"

namespace panel {

using ServiceSlot = void(PANEL_CALL*)();

inline constexpr uint32_t kServiceTableBytes = 0x140;

struct PanelServices {
  ServiceSlot slot[kServiceTableBytes / 4];
};

// Key-event ids are the simulator's own numbers (65536 and up).
using KeyEventId = uint32_t;

// One operation of the table: its byte offset and its signature.
template <uint32_t Offset, typename Fn>
struct ServiceOp {
  static constexpr uint32_t offset = Offset;
  static constexpr uint32_t index = Offset / 4;
  using Signature = Fn;
  static_assert(Offset % 4 == 0 && Offset < kServiceTableBytes);
};

namespace op {
using ElementListQuery = ServiceOp<0x60, void(PANEL_CALL*)(Element*)>;
using ElementListInstall = ServiceOp<0x64, void(PANEL_CALL*)(Element*, uint32_t)>;
using ElementListInitialize = ServiceOp<0x68, void(PANEL_CALL*)(Element*)>;
using ElementListUpdate = ServiceOp<0x6c, void(PANEL_CALL*)(Element*)>;
using ElementListGenerate = ServiceOp<0x70, void(PANEL_CALL*)(Element*, uint32_t)>;
using ElementListDraw = ServiceOp<0x74, void(PANEL_CALL*)(Element*)>;
using ElementListKill = ServiceOp<0x7c, void(PANEL_CALL*)(Element*)>;
using MouseListInstall =
    ServiceOp<0x80, void(PANEL_CALL*)(const MouseRect*, GaugeHeader*, PixelSize)>;
using MouseListRegister = ServiceOp<0x84, void(PANEL_CALL*)(const MouseRect*, GaugeHeader*)>;
using MouseListUnregister = ServiceOp<0x88, void(PANEL_CALL*)(const MouseRect*, GaugeHeader*)>;
using TriggerKeyEvent = ServiceOp<0x90, void(PANEL_CALL*)(KeyEventId, int32_t)>;
using InitializeVar = ServiceOp<0x98, void(PANEL_CALL*)(TokenRecord*)>;
using LookupVar = ServiceOp<0xa0, void(PANEL_CALL*)(TokenRecord*)>;
// expression, float result (or null), integer result (or null), text result
// (always null in this system)
using ExecuteCalculatorCode =
    ServiceOp<0x114, void(PANEL_CALL*)(const char*, double*, int32_t*, const char**)>;
using PostKeyEvent = ServiceOp<0x13c, void(PANEL_CALL*)(KeyEventId, int32_t)>;
}  // namespace op

// Typed access to a filled table. Slots hold the operation's own function
// type cast to ServiceSlot; casting back before the call is well defined.
template <typename Op>
typename Op::Signature service_slot(const PanelServices* table) {
  if (table == nullptr) return nullptr;
  return reinterpret_cast<typename Op::Signature>(table->slot[Op::index]);
}

template <typename Op>
void set_service_slot(PanelServices& table, typename Op::Signature fn) {
  table.slot[Op::index] = reinterpret_cast<ServiceSlot>(fn);
}

// ---- Helpers a module calls ---------------------------------------------------
// Each returns quietly when the panel system left the operation out.

void element_list_query(Element* element);
void element_list_install(Element* element, uint32_t word);
void element_list_initialize(Element* element);
void element_list_update(Element* element);
void element_list_generate(Element* element, uint32_t word);
void element_list_draw(Element* element);
void element_list_kill(Element* element);
void mouse_list_install(const MouseRect* list, GaugeHeader* gauge, PixelSize size);
void mouse_list_register(const MouseRect* list, GaugeHeader* gauge);
void mouse_list_unregister(const MouseRect* list, GaugeHeader* gauge);
void trigger_key_event(KeyEventId event, int32_t value);
void post_key_event(KeyEventId event, int32_t value);
void initialize_var(TokenRecord* token);
void lookup_var(TokenRecord* token);
void execute_calculator_code(const char* expression, double* float_result, int32_t* int_result,
                             const char** text_result);

}  // namespace panel
