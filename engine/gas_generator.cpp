// Gas generator speed indicators "Vintra L-NG" and "Vintra R-NG", in percent.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain left_ng_chain{&left_ng_gauge, {static_image(1084, 0x4003)}};
constinit ElementChain right_ng_chain{&right_ng_gauge, {static_image(1084, 0x4003)}};

}  // namespace

constinit GaugeHeader left_ng_gauge =
    gauge_record("Vintra L-NG", left_ng_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader right_ng_gauge =
    gauge_record("Vintra R-NG", right_ng_chain.list, 57, kNoMouseAreas, no_service);

}  // namespace vintra
