// The standby attitude indicator module: one gauge in the oldest format
// (gauge header version 610, module version 0).
#include "core/module_frame.h"
#include "modules/module_exports.h"
#include "standby/standby_ai.h"

namespace {

panel::GaugeHeader* gauge_list[] = {&standby::stby_ai_gauge, nullptr};

}  // namespace

extern "C" {
PANEL_MODULE_EXPORT constinit panel::ModuleLinkage Linkage = {
    .module_id = 0x13,
    .module_init = panel::module_init,
    .module_deinit = panel::module_deinit,
    .reserved1 = 0,
    .reserved2 = 0,
    .module_version = 0,
    .gauge_list = gauge_list,
};
PANEL_MODULE_EXPORT constinit panel::ImportEntry ImportTable[2] = {
    {panel::kPanelServiceId, nullptr},
    {0, nullptr},
};
}
