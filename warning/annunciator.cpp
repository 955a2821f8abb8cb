// Annunciator panel "Vintra annunciator": 24 lights in two rows, DIM/BRT, lamp test, master warning and caution.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain annunciator_chain{&annunciator_gauge, {static_image(1000, 0x2)}};

}  // namespace

constinit GaugeHeader annunciator_gauge =
    gauge_record("Vintra annunciator", annunciator_chain.list, 514, kNoMouseAreas, no_service);

}  // namespace vintra
