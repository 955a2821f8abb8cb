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

PANEL_MODULE_RECORDS(panel::kModuleVersionPrevious, gauge_list)
