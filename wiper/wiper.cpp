// Windshield wiper "Vintra wiper" with its switch "Vintra wiper switch" and
// speed knob "Vintra wiper speed knob".
// So far only the faces are drawn; the arm motion is still to come.
#include "core/module_frame.h"
#include "modules/vintra_wiper_gauges.h"

namespace wiper {
namespace {

using namespace panel;

constinit ElementChain wiper_chain{&wiper_gauge, {static_image(1000, 0x3)}};
constinit ElementChain switch_chain{&wiper_switch_gauge, {static_image(1024, 0x1)}};
constinit ElementChain knob_chain{&speed_knob_gauge, {static_image(2000, 0x4001)}};

}  // namespace

constinit GaugeHeader wiper_gauge =
    gauge_record("Vintra wiper", wiper_chain.list, 435, kNoMouseAreas, no_service);
constinit GaugeHeader wiper_switch_gauge =
    gauge_record("Vintra wiper switch", switch_chain.list, 23, kNoMouseAreas, no_service);
constinit GaugeHeader speed_knob_gauge =
    gauge_record("Vintra wiper speed knob", knob_chain.list, 21, kNoMouseAreas, no_service);

}  // namespace wiper
