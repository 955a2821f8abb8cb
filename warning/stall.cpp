// Stall warning lamp "Vintra stall".
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain stall_chain{&stall_gauge, {static_image(3040, 0x3)}};

}  // namespace

constinit GaugeHeader stall_gauge =
    gauge_record("Vintra stall", stall_chain.list, 23, kNoMouseAreas, no_service);

}  // namespace vintra
