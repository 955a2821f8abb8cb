// Fuel quantity indicators, 2D and virtual cockpit, with their LOW LEVEL lamps.
// So far only the face is drawn; the gauge logic is still to come.
#include "core/module_frame.h"
#include "modules/vintra_v2_gauges.h"

namespace vintra {
namespace {

using namespace panel;

constinit ElementChain left_fuelquantity_chain{&left_fuelquantity_gauge, {static_image(3058, 0x4003)}};
constinit ElementChain right_fuelquantity_chain{&right_fuelquantity_gauge, {static_image(3058, 0x4003)}};
constinit ElementChain left_fuelquantity_vc_chain{&left_fuelquantity_vc_gauge, {static_image(3052, 0x4003)}};
constinit ElementChain right_fuelquantity_vc_chain{&right_fuelquantity_vc_gauge, {static_image(3052, 0x4003)}};

}  // namespace

constinit GaugeHeader left_fuelquantity_gauge =
    gauge_record("Vintra L_Fuelquantity", left_fuelquantity_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader right_fuelquantity_gauge =
    gauge_record("Vintra R_Fuelquantity", right_fuelquantity_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader left_fuelquantity_vc_gauge =
    gauge_record("Vintra L_Fuelquantity_VC", left_fuelquantity_vc_chain.list, 57, kNoMouseAreas, no_service);
constinit GaugeHeader right_fuelquantity_vc_gauge =
    gauge_record("Vintra R_Fuelquantity_VC", right_fuelquantity_vc_chain.list, 57, kNoMouseAreas, no_service);

}  // namespace vintra
