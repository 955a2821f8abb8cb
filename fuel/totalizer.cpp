// Fuel-used totalizer "Fueltotalizer Master" and "Fueltotalizer Slave".
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain totalizer_master_chain{&totalizer_master_gauge, {static_image(4006, 0x4003)}};
constinit ElementChain totalizer_slave_chain{&totalizer_slave_gauge, {static_image(4000, 0x4003)}};

}  // namespace

constinit GaugeHeader totalizer_master_gauge =
    gauge_record("Fueltotalizer Master", totalizer_master_chain.list, 55, kNoMouseAreas, no_service);
constinit GaugeHeader totalizer_slave_gauge =
    gauge_record("Fueltotalizer Slave", totalizer_slave_chain.list, 55, kNoMouseAreas, no_service);

}  // namespace vintra
