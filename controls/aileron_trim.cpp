// Aileron trim "Aileron Trim": drag strip, wheel steps and centring, pointer.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain aileron_trim_chain{&aileron_trim_gauge, {static_image(3076, 0x4003)}};

}  // namespace

constinit GaugeHeader aileron_trim_gauge =
    gauge_record("Aileron Trim", aileron_trim_chain.list, 73, kNoMouseAreas, no_service);

}  // namespace vintra
