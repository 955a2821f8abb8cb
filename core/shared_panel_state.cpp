/*
 * Holds the one definition of each variable that the gauges of the main module share through the
 * header's extern declarations. Plain flags and settings start at their idle values, and the token
 * records start with nothing but their id chosen. No code here refreshes a record, so a gauge sees
 * what the last refresh through the shared object left in it.
 */
#include "core/shared_panel_state.h"

#include "core/sim_ids.h"

namespace vintra {

// Must start at exactly 0.0, since the BETA lights test for that value and any other would read as
// a lockout holding the lever.
double reverse_setting_left = 0.0;
double reverse_setting_right = 0.0;
int32_t fire_warning_left = 0;
int32_t fire_warning_right = 0;
int32_t ext_tank_trans_left = 0;
int32_t ext_tank_trans_right = 0;
int32_t manual_ignition_left = 0;
int32_t manual_ignition_right = 0;
int32_t lamp_test_active = 0;
int32_t master_warning_on = 0;
int32_t master_caution_on = 0;
int32_t master_warning_latched = 0;
uint8_t flap_command = 0;
LightState oil_light_state_left = LightState::Off;
LightState oil_light_state_right = LightState::Off;

// Only id is named, so the remaining members take their defaults; here id becomes 769.
panel::TokenRecord panel_power_var = {.id = sim::tok::panel_power};
panel::TokenRecord engine_running_left_var = {.id = sim::tok::engine_running_left};
panel::TokenRecord engine_running_right_var = {.id = sim::tok::engine_running_right};
// Left and right ids have no common distance: 128 and 163 here, 624 and 643 for the gas
// generators. Each side therefore needs its own constant.
panel::TokenRecord power_lever_left_var = {.id = sim::tok::power_lever_left};
panel::TokenRecord power_lever_right_var = {.id = sim::tok::power_lever_right};
panel::TokenRecord condition_lever_left_var = {.id = sim::tok::condition_lever_left};
panel::TokenRecord condition_lever_right_var = {.id = sim::tok::condition_lever_right};
panel::TokenRecord gas_generator_left_var = {.id = sim::tok::gas_generator_left_pct};
panel::TokenRecord gas_generator_right_var = {.id = sim::tok::gas_generator_right_pct};
panel::TokenRecord start_condition_a_left_var = {.id = sim::tok::start_condition_a_left};
panel::TokenRecord start_condition_a_right_var = {.id = sim::tok::start_condition_a_right};
panel::TokenRecord fuel_pressure_left_var = {.id = sim::tok::fuel_pressure_left};
panel::TokenRecord fuel_pressure_right_var = {.id = sim::tok::fuel_pressure_right};
panel::TokenRecord engine_event_guard_left_var = {.id = sim::tok::engine_event_guard_left};
panel::TokenRecord engine_event_guard_right_var = {.id = sim::tok::engine_event_guard_right};
panel::TokenRecord warning_pacer_var = {.id = sim::tok::warning_pacer};
// The two selectors are not neighbours: 307 is engine 1, 308 is the crossfeed and 906 is engine 2.
panel::TokenRecord tank_selector_1_var = {.id = sim::tok::tank_selector_1};
panel::TokenRecord tank_selector_2_var = {.id = sim::tok::tank_selector_2};
panel::TokenRecord crossfeed_var = {.id = sim::tok::crossfeed};
panel::TokenRecord boost_pump_2_left_var = {.id = sim::tok::boost_pump_2_left};
panel::TokenRecord boost_pump_2_right_var = {.id = sim::tok::boost_pump_2_right};
// With 8388608 as full, a reading of 4194304 is half a tank.
panel::TokenRecord main_tank_left_var = {.id = sim::tok::main_tank_left};
panel::TokenRecord main_tank_right_var = {.id = sim::tok::main_tank_right};

}  // namespace vintra
