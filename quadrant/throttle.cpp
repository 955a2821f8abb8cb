// Throttle quadrant "Vintra Throttle": power, propeller and condition levers of both engines.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain throttle_chain{&throttle_gauge, {static_image(1090, 0x4003)}};

}  // namespace

constinit GaugeHeader throttle_gauge =
    gauge_record("Vintra Throttle", throttle_chain.list, 155, kNoMouseAreas, no_service);

}  // namespace vintra
