// "Vintra XML sounds": an invisible gauge that turns changes of watched variables into switch clicks.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain xml_sounds_chain{&xml_sounds_gauge, {static_image(3020, 0x1)}};

}  // namespace

constinit GaugeHeader xml_sounds_gauge =
    gauge_record("Vintra XML sounds", xml_sounds_chain.list, 0, kNoMouseAreas, no_service);

}  // namespace vintra
