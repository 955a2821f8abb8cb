// Gauge records of the main module, in its gauge-list order. Each is defined
// in its family's source file; modules/vintra_v2.cpp lists them. Here, below
// both, so that the families need not reach up into the module definition.
#pragma once

#include "core/gauge_model.h"

namespace vintra {

extern panel::GaugeHeader annunciator_gauge;            // "Vintra annunciator"
extern panel::GaugeHeader warning_gauge;                // "Vintra warning"
extern panel::GaugeHeader warning_vc_gauge;             // "Vintra warning_vc"
extern panel::GaugeHeader left_rpm_gauge;               // "Vintra L-RPM"
extern panel::GaugeHeader right_rpm_gauge;              // "Vintra R-RPM"
extern panel::GaugeHeader left_itt_gauge;               // "Vintra L-ITT"
extern panel::GaugeHeader right_itt_gauge;              // "Vintra R-ITT"
extern panel::GaugeHeader left_ng_gauge;                // "Vintra L-NG"
extern panel::GaugeHeader right_ng_gauge;               // "Vintra R-NG"
extern panel::GaugeHeader throttle_gauge;               // "Vintra Throttle"
extern panel::GaugeHeader fuel_panel_vc_gauge;          // "Vintra Fuel Panel_vc"
extern panel::GaugeHeader fuel_panel_gauge;             // "Vintra Fuel Panel"
extern panel::GaugeHeader starter_panel_gauge;          // "Vintra Starter Panel"
extern panel::GaugeHeader left_ff_gauge;                // "Vintra L-FF"
extern panel::GaugeHeader right_ff_gauge;               // "Vintra R-FF"
extern panel::GaugeHeader left_torque_gauge;            // "Vintra L-Torque"
extern panel::GaugeHeader right_torque_gauge;           // "Vintra R-Torque"
extern panel::GaugeHeader flapswitch_gauge;             // "Vintra Flapswitch"
extern panel::GaugeHeader flap_indicator_gauge;         // "Vintra Flap Position Indicator"
extern panel::GaugeHeader toebrakes_gauge;              // "Vintra Toebrakes"
extern panel::GaugeHeader xml_sounds_gauge;             // "Vintra XML sounds"
extern panel::GaugeHeader stall_gauge;                  // "Vintra stall"
extern panel::GaugeHeader left_fuelquantity_gauge;      // "Vintra L_Fuelquantity"
extern panel::GaugeHeader right_fuelquantity_gauge;     // "Vintra R_Fuelquantity"
extern panel::GaugeHeader left_fuelquantity_vc_gauge;   // "Vintra L_Fuelquantity_VC"
extern panel::GaugeHeader right_fuelquantity_vc_gauge;  // "Vintra R_Fuelquantity_VC"
extern panel::GaugeHeader aileron_trim_gauge;           // "Aileron Trim"
extern panel::GaugeHeader totalizer_master_gauge;       // "Fueltotalizer Master"
extern panel::GaugeHeader totalizer_slave_gauge;        // "Fueltotalizer Slave"
extern panel::GaugeHeader ics_panel_gauge;              // "ICS Control Panel"
extern panel::GaugeHeader speed_card_gauge;             // "Speed Card"

}  // namespace vintra
