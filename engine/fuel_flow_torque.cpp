// Fuel flow indicators "Vintra L-FF" / "Vintra R-FF" and torque indicators "Vintra L-Torque" / "Vintra R-Torque".
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain left_ff_chain{&left_ff_gauge, {static_image(2098, 0x4003)}};
constinit ElementChain right_ff_chain{&right_ff_gauge, {static_image(2098, 0x4003)}};
constinit ElementChain left_torque_chain{&left_torque_gauge, {static_image(3004, 0x4003)}};
constinit ElementChain right_torque_chain{&right_torque_gauge, {static_image(3004, 0x4003)}};

}  // namespace

constinit GaugeHeader left_ff_gauge =
    gauge_record("Vintra L-FF", left_ff_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader right_ff_gauge =
    gauge_record("Vintra R-FF", right_ff_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader left_torque_gauge =
    gauge_record("Vintra L-Torque", left_torque_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader right_torque_gauge =
    gauge_record("Vintra R-Torque", right_torque_chain.list, 57, kNoMouseAreas, no_service);

}  // namespace vintra
