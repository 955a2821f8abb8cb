// Module-wide state through which the main module's gauges talk to each
// other: the cross-gauge variables (each written by the gauges its comment
// names) and the token records several gauges refresh and read. Everything
// starts at the value given here when the module loads and is never stored.
#pragma once

#include <cstdint>

#include "core/gauge_model.h"

namespace vintra {

// The state of a warning or caution light of the annunciator.
enum class LightState : uint8_t {
  Off = 0,
  // Lit, waiting for the annunciator's service callback to raise master
  // warning or caution.
  New = 1,
  // Lit, master warning or caution raised.
  Acknowledged = 2,
  // DOORWARN only: lit by the door logic after it sent the door latch,
  // without raising anything.
  DoorLatched = 3,
};

// Reverse position held by a reverse lockout of the throttle quadrant, −315
// down to −4920; 0.0 while no lockout holds the lever. BETA lights light only
// while it is exactly 0.0.
extern double reverse_setting_left;
extern double reverse_setting_right;
// Set to 1 by the ITT gauges after an over-temperature; never cleared.
extern int32_t fire_warning_left;
extern int32_t fire_warning_right;
// External-tank transfer requests of the fuel panels (0 or 1).
extern int32_t ext_tank_trans_left;
extern int32_t ext_tank_trans_right;
// Manual ignition selected on the starter panel (0 or 1).
extern int32_t manual_ignition_left;
extern int32_t manual_ignition_right;
// 1 while the annunciator's lamp test runs.
extern int32_t lamp_test_active;
// Master warning / caution: 0 nothing to show or acknowledged, above 0 flash
// (the 2D warning gauge uses it as its flash counter).
extern int32_t master_warning_on;
extern int32_t master_caution_on;
// 1 from raising master warning until the all-clear of the warning lights;
// the 2D warning gauge re-arms master_warning_on from it while unpowered.
extern int32_t master_warning_latched;
// Flap target derived by the annunciator: 0 none, 1, 2 or 3.
extern uint8_t flap_command;
// Light states of OIL LO PRESS LH / RH (never DoorLatched).
extern LightState oil_light_state_left;
extern LightState oil_light_state_right;

// Shared token records, each of the token of its name in core/sim_ids.h
// (number beside it).
// clang-format off
extern panel::TokenRecord panel_power_var;              // 769: powered means exactly 1.0
extern panel::TokenRecord engine_running_left_var;      // 131
extern panel::TokenRecord engine_running_right_var;     // 166
extern panel::TokenRecord power_lever_left_var;         // 128: −4920 to 16384
extern panel::TokenRecord power_lever_right_var;        // 163
extern panel::TokenRecord condition_lever_left_var;     // 130: 0 or 164 at the detents
extern panel::TokenRecord condition_lever_right_var;    // 165
extern panel::TokenRecord gas_generator_left_var;       // 624: percent
extern panel::TokenRecord gas_generator_right_var;      // 643
extern panel::TokenRecord start_condition_a_left_var;   // 563
extern panel::TokenRecord start_condition_a_right_var;  // 573
extern panel::TokenRecord fuel_pressure_left_var;       // 639: the ITT's start condition B
extern panel::TokenRecord fuel_pressure_right_var;      // 658
extern panel::TokenRecord engine_event_guard_left_var;  // 564: engine events only while 0
extern panel::TokenRecord engine_event_guard_right_var; // 574
extern panel::TokenRecord warning_pacer_var;            // 604: paces the master warning
extern panel::TokenRecord tank_selector_1_var;          // 307: engine-1 tank selector code
extern panel::TokenRecord tank_selector_2_var;          // 906: engine-2 tank selector code
extern panel::TokenRecord crossfeed_var;                // 308: read as an integer
extern panel::TokenRecord boost_pump_2_left_var;        // 891
extern panel::TokenRecord boost_pump_2_right_var;       // 892
extern panel::TokenRecord main_tank_left_var;           // 291: 8388608 = full
extern panel::TokenRecord main_tank_right_var;          // 297
// clang-format on

}  // namespace vintra
