// Master warning and caution lights "Vintra warning" (2D) and "Vintra warning_vc".
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain warning_chain{&warning_gauge, {static_image(1048, 0x3)}};
constinit ElementChain warning_vc_chain{&warning_vc_gauge, {static_image(1048, 0x3)}};

}  // namespace

constinit GaugeHeader warning_gauge =
    gauge_record("Vintra warning", warning_chain.list, 60, kNoMouseAreas, no_service);
constinit GaugeHeader warning_vc_gauge =
    gauge_record("Vintra warning_vc", warning_vc_chain.list, 60, kNoMouseAreas, no_service);

}  // namespace vintra
