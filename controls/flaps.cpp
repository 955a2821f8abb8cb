// Flap switch "Vintra Flapswitch" and flap position indicator "Vintra Flap Position Indicator".
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain flapswitch_chain{&flapswitch_gauge, {static_image(3010, 0x4003)}};
constinit ElementChain flap_indicator_chain{&flap_indicator_gauge, {static_image(3026, 0x4003)}};

}  // namespace

constinit GaugeHeader flapswitch_gauge =
    gauge_record("Vintra Flapswitch", flapswitch_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader flap_indicator_gauge =
    gauge_record("Vintra Flap Position Indicator", flap_indicator_chain.list, 23, kNoMouseAreas, no_service);

}  // namespace vintra
