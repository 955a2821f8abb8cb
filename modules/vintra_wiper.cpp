// The wiper module: three gauges for the previous panel system (module
// version 0x800).
#include <iterator>

#include "core/module_frame.h"
#include "core/vintra_wiper_gauges.h"
#include "modules/module_exports.h"

namespace {

panel::GaugeHeader* gauge_list[] = {
    &wiper::wiper_gauge,         // 0
    &wiper::wiper_switch_gauge,  // 1
    &wiper::speed_knob_gauge,    // 2
    nullptr,
};
static_assert(std::size(gauge_list) == 3 + 1);

}  // namespace

extern "C" {
PANEL_MODULE_EXPORT constinit panel::ModuleLinkage Linkage = {
    .module_id = 0x13,
    .module_init = panel::module_init,
    .module_deinit = panel::module_deinit,
    .reserved1 = 0,
    .reserved2 = 0,
    .module_version = 0x800,
    .gauge_list = gauge_list,
};
PANEL_MODULE_EXPORT constinit panel::ImportEntry ImportTable[2] = {
    {panel::kPanelServiceId, nullptr},
    {0, nullptr},
};
}
