// The main module: 31 gauges for the newer panel system (module version 0x900).
#include <iterator>

#include "core/module_frame.h"
#include "core/vintra_v2_gauges.h"
#include "modules/module_exports.h"

namespace {

using namespace vintra;

// The linkage record takes only a pointer to this array and no count, so the closing nullptr is
// what marks the end.
panel::GaugeHeader* gauge_list[] = {
    &annunciator_gauge,            // 0
    &warning_gauge,                // 1
    &warning_vc_gauge,             // 2
    &left_rpm_gauge,               // 3
    &right_rpm_gauge,              // 4
    &left_itt_gauge,               // 5
    &right_itt_gauge,              // 6
    &left_ng_gauge,                // 7
    &right_ng_gauge,               // 8
    &throttle_gauge,               // 9
    &fuel_panel_vc_gauge,          // 10
    &fuel_panel_gauge,             // 11
    &starter_panel_gauge,          // 12
    &left_ff_gauge,                // 13
    &right_ff_gauge,               // 14
    &left_torque_gauge,            // 15
    &right_torque_gauge,           // 16
    &flapswitch_gauge,             // 17
    &flap_indicator_gauge,         // 18
    &toebrakes_gauge,              // 19
    &xml_sounds_gauge,             // 20
    &stall_gauge,                  // 21
    &left_fuelquantity_gauge,      // 22
    &right_fuelquantity_gauge,     // 23
    &left_fuelquantity_vc_gauge,   // 24
    &right_fuelquantity_vc_gauge,  // 25
    &aileron_trim_gauge,           // 26
    &totalizer_master_gauge,       // 27
    &totalizer_slave_gauge,        // 28
    &ics_panel_gauge,              // 29
    &speed_card_gauge,             // 30
    nullptr,
};
// The 31 gauges and the ending null make 32 elements, so adding or dropping an entry without
// changing the number stops the build. Only the count is checked: two entries that changed places
// would still pass.
static_assert(std::size(gauge_list) == 31 + 1);

}  // namespace

// Stands outside the unnamed namespace because names declared in there get internal linkage, and
// Linkage and ImportTable have to be exported. The array has static storage, so its address is a
// constant, as constinit requires.
PANEL_MODULE_RECORDS(panel::kModuleVersionCurrent, gauge_list)
