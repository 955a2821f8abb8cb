// The panel service table the host hands to every module. The slots are plain
// functions, as the modules call them; each forwards to the host whose call
// into module code is running (see Host::CallScope).
#include "host/panel/service_table.h"

#include "host/panel/panel_host.h"

namespace panelhost {
namespace {

using namespace panel;

// The operation is a template argument because a slot's function receives just the element: each
// ListOp gets a plain function of its own that knows which operation it stands for. The host is
// given 0 as the word. With no active host the call does nothing, as in the other slots here.
template <ListOp Op>
void PANEL_CALL list_op(Element* element) {
  if (Host* host = Host::active()) host->serve_list_op(Op, element, 0);
}

// For the operations whose slot signature carries an extra word, Install and Generate; it is
// passed on unchanged.
template <ListOp Op>
void PANEL_CALL list_op_word(Element* element, uint32_t word) {
  if (Host* host = Host::active()) host->serve_list_op(Op, element, word);
}

void PANEL_CALL mouse_install(const MouseRect* list, GaugeHeader* gauge, PixelSize size) {
  if (Host* host = Host::active()) host->serve_mouse_install(list, gauge, size);
}
// Registering and unregistering share one host function; the last argument tells them apart, true
// here and false in the slot below.
void PANEL_CALL mouse_register(const MouseRect* list, GaugeHeader* gauge) {
  if (Host* host = Host::active()) host->serve_mouse_register(list, gauge, true);
}
void PANEL_CALL mouse_unregister(const MouseRect* list, GaugeHeader* gauge) {
  if (Host* host = Host::active()) host->serve_mouse_register(list, gauge, false);
}
// Trigger and post also meet in one host function, and KeyVia keeps the route the module chose.
void PANEL_CALL trigger_key(KeyEventId event, int32_t value) {
  if (Host* host = Host::active()) host->serve_key_event(event, value, KeyVia::Trigger);
}
void PANEL_CALL post_key(KeyEventId event, int32_t value) {
  if (Host* host = Host::active()) host->serve_key_event(event, value, KeyVia::Post);
}
void PANEL_CALL initialize_var(TokenRecord* token) {
  if (Host* host = Host::active()) host->serve_initialize_var(token);
}
void PANEL_CALL lookup_var(TokenRecord* token) {
  if (Host* host = Host::active()) host->serve_lookup_var(token);
}
// With no active host the three outputs are left unwritten, so the caller still sees whatever they
// held before.
void PANEL_CALL calculator(const char* expression, double* float_result, int32_t* int_result,
                           const char** text_result) {
  if (Host* host = Host::active()) {
    host->serve_calculator(expression, float_result, int_result, text_result);
  }
}

}  // namespace

void fill_service_table(PanelServices& table) {
  // Has to come before the slots are set: it empties the whole table, including anything from an
  // earlier fill, so that operations not listed below stay empty.
  table = {};
  set_service_slot<op::ElementListQuery>(table, list_op<ListOp::Query>);
  set_service_slot<op::ElementListInstall>(table, list_op_word<ListOp::Install>);
  set_service_slot<op::ElementListInitialize>(table, list_op<ListOp::Initialize>);
  set_service_slot<op::ElementListUpdate>(table, list_op<ListOp::Update>);
  set_service_slot<op::ElementListGenerate>(table, list_op_word<ListOp::Generate>);
  set_service_slot<op::ElementListDraw>(table, list_op<ListOp::Draw>);
  set_service_slot<op::ElementListKill>(table, list_op<ListOp::Kill>);
  set_service_slot<op::MouseListInstall>(table, mouse_install);
  set_service_slot<op::MouseListRegister>(table, mouse_register);
  set_service_slot<op::MouseListUnregister>(table, mouse_unregister);
  set_service_slot<op::TriggerKeyEvent>(table, trigger_key);
  set_service_slot<op::InitializeVar>(table, initialize_var);
  set_service_slot<op::LookupVar>(table, lookup_var);
  set_service_slot<op::ExecuteCalculatorCode>(table, calculator);
  set_service_slot<op::PostKeyEvent>(table, post_key);
}

}  // namespace panelhost
