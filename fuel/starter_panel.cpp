// Starter panel "Vintra Starter Panel": guarded start switches of both engines.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain starter_panel_chain{&starter_panel_gauge, {static_image(2086, 0x4003)}};

}  // namespace

constinit GaugeHeader starter_panel_gauge =
    gauge_record("Vintra Starter Panel", starter_panel_chain.list, 74, kNoMouseAreas, no_service);

}  // namespace vintra
