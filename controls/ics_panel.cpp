// Intercom control panel "ICS Control Panel": seven audio selector buttons.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain ics_panel_chain{&ics_panel_gauge, {static_image(5000, 0x3)}};

}  // namespace

constinit GaugeHeader ics_panel_gauge =
    gauge_record("ICS Control Panel", ics_panel_chain.list, 160, kNoMouseAreas, no_service);

}  // namespace vintra
