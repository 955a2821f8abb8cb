// ITT indicators "Vintra L-ITT" and "Vintra R-ITT": inter-turbine temperature in degrees Celsius.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain left_itt_chain{&left_itt_gauge, {static_image(1078, 0x4003)}};
constinit ElementChain right_itt_chain{&right_itt_gauge, {static_image(1078, 0x4003)}};

}  // namespace

constinit GaugeHeader left_itt_gauge =
    gauge_record("Vintra L-ITT", left_itt_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader right_itt_gauge =
    gauge_record("Vintra R-ITT", right_itt_chain.list, 57, kNoMouseAreas, no_service);

}  // namespace vintra
