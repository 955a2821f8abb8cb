#include "core/shared_panel_state.h"

namespace vintra {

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
uint8_t oil_light_state_left = 0;
uint8_t oil_light_state_right = 0;

panel::TokenRecord panel_power_var = {.id = 769};
panel::TokenRecord engine_running_left_var = {.id = 131};
panel::TokenRecord engine_running_right_var = {.id = 166};
panel::TokenRecord power_lever_left_var = {.id = 128};
panel::TokenRecord power_lever_right_var = {.id = 163};
panel::TokenRecord condition_lever_left_var = {.id = 130};
panel::TokenRecord condition_lever_right_var = {.id = 165};
panel::TokenRecord gas_generator_left_var = {.id = 624};
panel::TokenRecord gas_generator_right_var = {.id = 643};
panel::TokenRecord start_condition_a_left_var = {.id = 563};
panel::TokenRecord start_condition_a_right_var = {.id = 573};
panel::TokenRecord start_condition_b_left_var = {.id = 639};
panel::TokenRecord start_condition_b_right_var = {.id = 658};
panel::TokenRecord engine_event_guard_left_var = {.id = 564};
panel::TokenRecord engine_event_guard_right_var = {.id = 574};
panel::TokenRecord warning_pacer_var = {.id = 604};
panel::TokenRecord tank_selector_1_var = {.id = 307};
panel::TokenRecord tank_selector_2_var = {.id = 906};
panel::TokenRecord crossfeed_var = {.id = 308};
panel::TokenRecord boost_pump2_left_var = {.id = 891};
panel::TokenRecord boost_pump2_right_var = {.id = 892};
panel::TokenRecord main_tank_left_var = {.id = 291};
panel::TokenRecord main_tank_right_var = {.id = 297};

}  // namespace vintra
