// Speed card "Speed Card": eleven reference speeds from the total weight.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain speed_card_chain{&speed_card_gauge, {static_image(6000, 0x4003)}};

}  // namespace

constinit GaugeHeader speed_card_gauge =
    gauge_record("Speed Card", speed_card_chain.list, 242, kNoMouseAreas, no_service);

}  // namespace vintra
