// Fuel panels "Vintra Fuel Panel_vc" and "Vintra Fuel Panel": boost and transfer pumps, LP cocks, crossfeed.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain fuel_panel_vc_chain{&fuel_panel_vc_gauge, {static_image(2032, 0x4003)}};
constinit ElementChain fuel_panel_chain{&fuel_panel_gauge, {static_image(2032, 0x4003)}};

}  // namespace

constinit GaugeHeader fuel_panel_vc_gauge =
    gauge_record("Vintra Fuel Panel_vc", fuel_panel_vc_chain.list, 138, kNoMouseAreas, no_service);
constinit GaugeHeader fuel_panel_gauge =
    gauge_record("Vintra Fuel Panel", fuel_panel_chain.list, 138, kNoMouseAreas, no_service);

}  // namespace vintra
