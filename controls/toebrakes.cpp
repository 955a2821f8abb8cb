// Toe brakes "Vintra Toebrakes": an invisible gauge that shapes differential braking.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain toebrakes_chain{&toebrakes_gauge, {static_image(3020, 0x1)}};

}  // namespace

constinit GaugeHeader toebrakes_gauge =
    gauge_record("Vintra Toebrakes", toebrakes_chain.list, 0, kNoMouseAreas, no_service);

}  // namespace vintra
