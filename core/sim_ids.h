// The simulator's numbers by name: every token variable the gauges read and
// every key event they send, one name each, shared by the modules and the
// host (its aircraft model and scenario scripts use the same names). A name
// says what the number is, with its unit as a suffix where it has one (degR,
// pct, lbft, pph, rpm, lbs, rad, deg, kt); lever and flap positions are on
// the simulator's 0 to 16384 scale. The number stands beside each name, so
// the tables can be read against the gauge descriptions.
//
// In code: sim::tok::panel_power, sim::key::engine_fire_left. In a scenario
// script the same names stand where a number may: `set panel_power 1`,
// `expect key engine_fire_left 0`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// clang-format off
// X(name, number). Tokens read as a 32-bit integer say so.
#define PANEL_SIM_TOKENS(X)                                                                  \
  X(electrics_on,              1)    /* non-zero with power on the lamps and the EXT needle */ \
  X(clock_seconds,             5)    /* 0 to 59: paces the totalizer; the speed card at 59 */  \
  X(sound_switch_10,          10)    /* a switch whose changes click (XML sounds) */           \
  X(sound_switch_11,          11)                                                              \
  X(pitot_heat,               13)    /* 0.0 = off: PITOT HTR 1 */                              \
  X(sound_switch_14,          14)                                                              \
  X(controls_active,          60)    /* trim above 0, toe brakes at exactly 1.0 */             \
  X(airspeed_kt,              61)    /* brakes off above 60, door latch above 100,             \
                                        reverse lockout above 102 */                           \
  X(stall_warning,            67)    /* non-zero while stalled */                              \
  X(pitch_deg,                78)    /* standby attitude */                                    \
  X(bank_deg,                 80)                                                              \
  X(power_lever_left,        128)    /* −4920 (full reverse) to 16384 */                       \
  X(prop_lever_left,         129)    /* −4096 (feather) to 16384 */                            \
  X(condition_lever_left,    130)    /* 0 cut-off, 164 run */                                  \
  X(engine_running_left,     131)                                                              \
  X(ignition_left,           132)    /* integer; 4 while a start runs */                       \
  X(standby_power,           136)    /* standby attitude valid from 100 up */                  \
  X(torque_left_lbft,        140)                                                              \
  X(inertia_separator_left,  141)    /* above 0: INERTIA ON */                                 \
  X(oil_pressure_left,       148)    /* below 6000: OIL LO PRESS */                            \
  X(power_lever_right,       163)                                                              \
  X(prop_lever_right,        164)                                                              \
  X(condition_lever_right,   165)                                                              \
  X(engine_running_right,    166)                                                              \
  X(ignition_right,          167)    /* integer */                                             \
  X(torque_right_lbft,       175)                                                              \
  X(inertia_separator_right, 176)                                                              \
  X(oil_pressure_right,      183)                                                              \
  X(main_tank_left,          291)    /* 8388608 = full */                                      \
  X(main_tank_right,         297)                                                              \
  X(tank_selector_1,         307)    /* integer tank code of engine 1 */                       \
  X(crossfeed,               308)    /* integer */                                             \
  X(brake_left_level,        320)    /* −16384 released to 16384 full */                       \
  X(brake_right_level,       321)                                                              \
  X(flap_handle,             328)    /* 0 up to 16383 full */                                  \
  X(flap_position,           329)    /* 0 up to 16383 full */                                  \
  X(battery,                 364)    /* 0.0 = off: BATT */                                     \
  X(sound_switch_368,        368)                                                              \
  X(rpm_creep_left,          401)    /* above 0: the RPM readout creeps up */                  \
  X(fuel_flow_left_pph,      421)                                                              \
  X(rpm_creep_right,         440)                                                              \
  X(fuel_flow_right_pph,     460)                                                              \
  X(start_condition_a_left,  563)    /* a start is armed only at exactly 1.0 */                \
  X(engine_event_guard_left, 564)    /* engine events are sent only while 0 */                 \
  X(sound_switch_565,        565)                                                              \
  X(generator_left,          566)    /* 0.0 = off: GEN LH */                                   \
  X(start_condition_a_right, 573)                                                              \
  X(engine_event_guard_right,574)                                                              \
  X(sound_switch_575,        575)                                                              \
  X(generator_right,         576)                                                              \
  X(warning_pacer,           604)    /* advances: paces the master warning */                  \
  X(sound_switch_619,        619)                                                              \
  X(sound_switch_621,        621)                                                              \
  X(gas_generator_left_pct,  624)                                                              \
  X(itt_left_degR,           631)                                                              \
  X(fuel_pressure_left,      639)    /* 1.0 with pressure: FUEL LO PRESS, start condition */   \
  X(gas_generator_right_pct, 643)                                                              \
  X(itt_right_degR,          650)                                                              \
  X(fuel_pressure_right,     658)                                                              \
  X(prop_speed_left_rpm,     700)                                                              \
  X(prop_blade_left_rad,     703)    /* below one degree: BETA */                              \
  X(prop_speed_right_rpm,    708)                                                              \
  X(prop_blade_right_rad,    711)                                                              \
  X(sound_switch_740,        740)                                                              \
  X(panel_power,             769)    /* powered at exactly 1.0 */                              \
  X(deflection_2_rad,        784)    /* toe brake input, signed */                             \
  X(aileron_trim_rad,        785)                                                              \
  X(deflection_1_rad,        786)                                                              \
  X(door_position,           787)    /* the door logic's thresholds are −0.052, −0.00175 */    \
  X(fuel_on_board_lbs,       791)                                                              \
  X(sound_switch_848,        848)                                                              \
  X(door_warning,            868)    /* 1.0: DOORWARN */                                       \
  X(audio_vhf1,              874)    /* audio selections: non-zero while selected */           \
  X(audio_vhf2,              875)                                                              \
  X(audio_vhf_both,          876)                                                              \
  X(audio_nav1,              877)                                                              \
  X(audio_nav2,              878)                                                              \
  X(audio_dme,               879)                                                              \
  X(audio_adf,               880)                                                              \
  X(audio_marker,            881)                                                              \
  X(boost_pump_2_left,       891)                                                              \
  X(boost_pump_2_right,      892)                                                              \
  X(lp_cock_left,            895)    /* below 1.0: LP COCK */                                  \
  X(lp_cock_right,           896)                                                              \
  X(sound_switch_904,        904)                                                              \
  X(sound_switch_905,        905)                                                              \
  X(tank_selector_2,         906)    /* integer tank code of engine 2 */

// X(name, number). The value each event carries is the gauge's business.
#define PANEL_SIM_KEY_EVENTS(X)                                                              \
  X(flaps_up,                     65595)  /* flap position towards 0 */                      \
  X(flaps_approach,               65597)  /* towards 9525 */                                 \
  X(flaps_down,                   65599)  /* towards 16383 */                                \
  X(calibrate_centre,             65612)  /* toe-brake calibration */                        \
  X(calibrate_out_2,              65613)                                                     \
  X(calibrate_out_1,              65690)                                                     \
  X(power_levers_set,             65697)  /* both power levers to the value */               \
  X(flap_handle_down,             65758)  /* a detent */                                     \
  X(flap_handle_up,               65759)                                                     \
  X(prop_levers_set,              65767)                                                     \
  X(power_lever_left_set,         65820)                                                     \
  X(power_lever_right_set,        65821)                                                     \
  X(audio_nav1_select,            65847)  /* 1 on, 0 off */                                  \
  X(audio_nav2_select,            65848)                                                     \
  X(audio_dme_select,             65849)                                                     \
  X(audio_adf_select,             65851)                                                     \
  X(condition_lever_left_set,     65919)                                                     \
  X(condition_lever_right_set,    65920)                                                     \
  X(prop_lever_left_set,          65923)                                                     \
  X(prop_lever_right_set,         65924)                                                     \
  X(manual_ignition_left,         65930)                                                     \
  X(starter_left,                 65932)  /* 1 at START, 0 on release */                     \
  X(manual_ignition_right,        65936)                                                     \
  X(starter_right,                65938)                                                     \
  X(tank_selector_1_off,          65955)                                                     \
  X(tank_selector_1_all,          65956)                                                     \
  X(tank_selector_1_left,         65957)                                                     \
  X(tank_selector_1_right,        65958)                                                     \
  X(tank_selector_1_set,          65962)  /* the tank code given */                          \
  X(aileron_trim_step_down,       66276)  /* the flap drive's step of token 785 */           \
  X(door_open,                    66278)                                                     \
  X(door_closed,                  66279)                                                     \
  X(engine_fire_left,             66313)  /* over-temperature or over-torque */              \
  X(engine_fire_right,            66314)                                                     \
  X(boost_pump_2_left_toggle,     66340)                                                     \
  X(boost_pump_2_right_toggle,    66341)                                                     \
  X(brake_left,                   66387)  /* −16384 released to 16384 full */                \
  X(brake_right,                  66388)                                                     \
  X(door_latch,                   66389)                                                     \
  X(audio_vhf1_select,            66463)                                                     \
  X(audio_vhf2_select,            66464)                                                     \
  X(audio_vhf_both_select,        66466)                                                     \
  X(audio_nav1_off,               66468)                                                     \
  X(audio_dme_off,                66470)                                                     \
  X(audio_nav2_off,               66472)                                                     \
  X(audio_adf_off,                66476)                                                     \
  X(audio_marker_select,          66478)                                                     \
  X(lp_cock_left_toggle,          66494)                                                     \
  X(lp_cock_right_toggle,         66495)                                                     \
  X(panel_window_toggle,          66506)  /* with the window's identifier */                 \
  X(tank_selector_2_off,          66516)                                                     \
  X(tank_selector_2_all,          66517)                                                     \
  X(tank_selector_2_left,         66518)                                                     \
  X(tank_selector_2_right,        66519)                                                     \
  X(tank_selector_2_set,          66523)                                                     \
  X(tailwheel_lock_toggle,        66541)
// clang-format on

namespace sim {

#define PANEL_SIM_CONSTANT(name, number) inline constexpr uint32_t name = number;
namespace tok {
PANEL_SIM_TOKENS(PANEL_SIM_CONSTANT)
}  // namespace tok
namespace key {
PANEL_SIM_KEY_EVENTS(PANEL_SIM_CONSTANT)
}  // namespace key
#undef PANEL_SIM_CONSTANT

struct SimName {
  uint32_t number;
  std::string_view name;
};

#define PANEL_SIM_NAME(name, number) SimName{number, #name},
inline constexpr SimName kTokenNames[] = {PANEL_SIM_TOKENS(PANEL_SIM_NAME)};
inline constexpr SimName kKeyEventNames[] = {PANEL_SIM_KEY_EVENTS(PANEL_SIM_NAME)};
#undef PANEL_SIM_NAME

// Both tables run in increasing number, each number and each name once.
template <std::size_t N>
constexpr bool well_formed(const SimName (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0 && !(table[i - 1].number < table[i].number)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (table[j].name == table[i].name) return false;
    }
  }
  return true;
}
static_assert(well_formed(kTokenNames), "tokens: increasing numbers, names once");
static_assert(well_formed(kKeyEventNames), "key events: increasing numbers, names once");

template <std::size_t N>
constexpr std::optional<uint32_t> number_of(const SimName (&table)[N], std::string_view name) {
  for (const SimName& entry : table) {
    if (entry.name == name) return entry.number;
  }
  return std::nullopt;
}

template <std::size_t N>
constexpr std::string_view name_of(const SimName (&table)[N], uint32_t number) {
  for (const SimName& entry : table) {
    if (entry.number == number) return entry.name;
  }
  return {};
}

// A token's or key event's number by name; nothing for an unknown name.
constexpr std::optional<uint32_t> token_number(std::string_view name) {
  return number_of(kTokenNames, name);
}
constexpr std::optional<uint32_t> key_event_number(std::string_view name) {
  return number_of(kKeyEventNames, name);
}
// The name of a number; empty for a number without one.
constexpr std::string_view token_name(uint32_t number) { return name_of(kTokenNames, number); }
constexpr std::string_view key_event_name(uint32_t number) {
  return name_of(kKeyEventNames, number);
}

static_assert(token_number("panel_power") == tok::panel_power && token_name(769) == "panel_power");
static_assert(key_event_number("engine_fire_left") == 66313 && !token_number("66313"));

}  // namespace sim
