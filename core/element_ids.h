// Every gauge's elements by name: one list a gauge (twins and the 2D and VC
// versions of a gauge share theirs), in chain order, each name with its index.
// A gauge's chain is built from the same names (PlacedElement in
// core/gauge_model.h), so a name and the element it stands for cannot drift
// apart; the host reads the lists to accept the names in scenario scripts
// where an element index may stand (`expect hidden "Vintra annunciator"
// oil_lo_press_left_cover`). Traces keep the numbers.
//
// In code: el::annunciator::oil_lo_press_left_cover. Names say what the
// element shows; "left" and "right" are the engine or the side of the panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// clang-format off
// X(name, index), every index once, from 0 up.
#define PANEL_ANNUNCIATOR_ELEMENTS(X)                                                        \
  X(panel_face,                  0)  /* with the BRT toggle, the TEST button and the lenses */ \
  X(legends_dim,                 1)                                                          \
  X(legends_bright,              2)  /* hidden with DIM, so the dim legends show */          \
  X(gen_right_cover,             3)  /* a light is lit by hiding its lens cover */           \
  X(gen_left_cover,              4)                                                          \
  X(batt_cover,                  5)                                                          \
  X(pitot_htr_cover,             6)                                                          \
  X(ign_start_right_cover,       7)                                                          \
  X(ign_start_left_cover,        8)                                                          \
  X(ext_tank_trans_right_cover,  9)                                                          \
  X(ext_tank_trans_left_cover,  10)                                                          \
  X(fuel_lo_press_right_cover,  11)                                                          \
  X(fuel_lo_press_left_cover,   12)                                                          \
  X(lp_cock_right_cover,        13)                                                          \
  X(lp_cock_left_cover,         14)                                                          \
  X(torque_right_cover,         15)                                                          \
  X(torque_left_cover,          16)                                                          \
  X(oil_lo_press_right_cover,   17)                                                          \
  X(oil_lo_press_left_cover,    18)                                                          \
  X(fire_right_cover,           19)                                                          \
  X(fire_left_cover,            20)                                                          \
  X(beta_right_cover,           21)                                                          \
  X(beta_left_cover,            22)                                                          \
  X(dim_toggle,                 23)  /* the toggle drawn at DIM */                           \
  X(batt_overtemp_cover,        24)                                                          \
  X(doorwarn_cover,             25)                                                          \
  X(inertia_on_right_cover,     26)                                                          \
  X(inertia_on_left_cover,      27)

// "Vintra warning" and "Vintra warning_vc".
#define PANEL_WARNING_ELEMENTS(X)                                                            \
  X(housings,                    0)                                                          \
  X(master_caution_lit,          1)                                                          \
  X(unused_lamp,                 2)  /* never shown */                                       \
  X(master_warning_lit,          3)

// "Vintra L-RPM" and "Vintra R-RPM".
#define PANEL_RPM_ELEMENTS(X)                                                                \
  X(dial_face,                   0)                                                          \
  X(readout,                     1)  /* digital readout */                                   \
  X(needle,                      2)

// One face and one needle: the ITT, NG, fuel-flow and torque dials.
#define PANEL_DIAL_ELEMENTS(X)                                                               \
  X(dial_face,                   0)                                                          \
  X(needle,                      1)

// The elements of "Vintra Throttle". Each power lever is split over three elements, lower reverse,
// upper reverse and forward, while a condition or prop lever has one. Right stands directly before
// left in each pair, so left is right plus 1: power_lever_right_forward is 9 and
// power_lever_left_forward 10. Inserting a name in the middle shifts every later index, and with
// it the numbers that traces carry.
#define PANEL_THROTTLE_ELEMENTS(X)                                                           \
  X(quadrant,                    0)                                                          \
  X(condition_lever_right,       1)                                                          \
  X(condition_lever_left,        2)                                                          \
  X(prop_lever_right,            3)                                                          \
  X(prop_lever_left,             4)                                                          \
  X(power_lever_right_lower_reverse, 5)                                                      \
  X(power_lever_left_lower_reverse,  6)                                                      \
  X(power_lever_right_upper_reverse, 7)                                                      \
  X(power_lever_left_upper_reverse,  8)                                                      \
  X(power_lever_right_forward,   9)                                                          \
  X(power_lever_left_forward,   10)

// "Vintra Fuel Panel" and "Vintra Fuel Panel_vc".
#define PANEL_FUEL_PANEL_ELEMENTS(X)                                                         \
  X(face,                        0)  /* with all labels */                                   \
  X(lp_cock_right_off,           1)  /* the lever at cock off */                             \
  X(lp_cock_right_on,            2)                                                          \
  X(lp_cock_right_guard,         3)  /* guard closed */                                      \
  X(lp_cock_left_off,            4)                                                          \
  X(lp_cock_left_on,             5)                                                          \
  X(lp_cock_left_guard,          6)                                                          \
  X(ext_tank_right_lamp,         7)  /* lit */                                               \
  X(ext_tank_right_lamp_pressed, 8)  /* lit and pressed in */                                \
  X(transfer_right_test,         9)  /* the transfer switch at TEST */                       \
  X(transfer_right_off,         10)                                                          \
  X(transfer_right_pump_on,     11)                                                          \
  X(ext_tank_left_lamp,         12)                                                          \
  X(ext_tank_left_lamp_pressed, 13)                                                          \
  X(transfer_left_test,         14)                                                          \
  X(transfer_left_off,          15)                                                          \
  X(transfer_left_pump_on,      16)                                                          \
  X(boost_pump_2_right_off,     17)                                                          \
  X(boost_pump_2_right_on,      18)                                                          \
  X(boost_pump_1_right_off,     19)                                                          \
  X(boost_pump_1_right_on,      20)                                                          \
  X(boost_pump_1_left_off,      21)                                                          \
  X(boost_pump_1_left_on,       22)                                                          \
  X(boost_pump_2_left_off,      23)                                                          \
  X(boost_pump_2_left_on,       24)                                                          \
  X(crossfeed_knob_open,        25)                                                          \
  X(crossfeed_legend_off,       26)                                                          \
  X(crossfeed_legend_on,        27)

// The elements of "Vintra Starter Panel". There is no element for a lever at OFF, because the face
// already shows both there, unlike the fuel panel's cocks and pumps, which have an element for
// each position. The right side takes 1 to 3 and the left side 4 to 6 in the same order, so a left
// element is its right one plus 3.
#define PANEL_STARTER_PANEL_ELEMENTS(X)                                                      \
  X(face,                        0)  /* both levers at OFF */                                \
  X(lever_right_man_ignition,    1)                                                          \
  X(lever_right_start,           2)                                                          \
  X(guard_right,                 3)  /* closed */                                            \
  X(lever_left_man_ignition,     4)                                                          \
  X(lever_left_start,            5)                                                          \
  X(guard_left,                  6)

// The elements of "Vintra Flapswitch". The levers run against the order on the face: full is 1,
// one is 2 and up is 3. An index here is therefore not a flap setting; use the names.
#define PANEL_FLAPSWITCH_ELEMENTS(X)                                                         \
  X(switch_face,                 0)  /* UP / 1 / 2 */                                        \
  X(lever_full,                  1)  /* at 2 */                                              \
  X(lever_one,                   2)                                                          \
  X(lever_up,                    3)

// The elements of "Vintra Flap Position Indicator". The list's name differs from the gauge's; only
// the string in kGaugeElements ties the two together.
#define PANEL_FLAP_INDICATOR_ELEMENTS(X)                                                     \
  X(window,                      0)  /* FLAPS window with a striped field */                 \
  X(label_strip,                 1)

#define PANEL_TOEBRAKES_ELEMENTS(X)                                                          \
  X(placeholder,                 0)                                                          \
  X(braking_carrier,             1)  /* carries the braking logic */

// The elements of "Vintra XML sounds". One entry is the shortest list the machinery below takes:
// an empty list would leave kNames and kIndices without elements, and C++ has no arrays of size 0.
#define PANEL_XML_SOUNDS_ELEMENTS(X)                                                         \
  X(placeholder,                 0)

// The elements of "Vintra stall". The lit lamp is an element of its own, not a cover hidden over a
// lit lens as in the annunciator, so "shown" means lit here and dark there.
#define PANEL_STALL_ELEMENTS(X)                                                              \
  X(lamp_unlit,                  0)  /* with its bezel */                                    \
  X(lamp_lit,                    1)

// "Vintra L_Fuelquantity" and "Vintra R_Fuelquantity".
#define PANEL_FUEL_QUANTITY_ELEMENTS(X)                                                      \
  X(face,                        0)  /* FUEL QUANT % */                                      \
  X(low_level_lamp,              1)                                                          \
  X(ext_needle,                  2)                                                          \
  X(main_needle,                 3)

// "Vintra L_Fuelquantity_VC" and "Vintra R_Fuelquantity_VC".
#define PANEL_FUEL_QUANTITY_VC_ELEMENTS(X)                                                   \
  X(face,                        0)  /* FUEL QTY LBS X 100 */                                \
  X(low_level_lamp,              1)                                                          \
  X(needle,                      2)

// The elements of "Aileron Trim". This gauge's name has no "Vintra" in front, and lookups compare
// the whole name, so it must be given exactly so.
#define PANEL_AILERON_TRIM_ELEMENTS(X)                                                       \
  X(scale,                       0)  /* the panel with label and scale */                    \
  X(pointer,                     1)

// "Fueltotalizer Master" and "Fueltotalizer Slave".
#define PANEL_TOTALIZER_ELEMENTS(X)                                                          \
  X(face,                        0)  /* FUEL CONSUMED POUNDS */                              \
  X(drum_thousands,              1)                                                          \
  X(drum_hundreds,               2)                                                          \
  X(drum_tens,                   3)                                                          \
  X(drum_ones,                   4)                                                          \
  X(reset_button_pressed,        5)                                                          \
  X(lever,                       6)                                                          \
  X(reset_button_released,       7)

// The elements of "ICS Control Panel". After the labels each button has a dark and a lit element:
// dark at an odd index, lit at the next even one, as nav1_dark 9 and nav1_lit 10. Keep a pair
// together when adding a button.
#define PANEL_ICS_PANEL_ELEMENTS(X)                                                          \
  X(button_labels,               0)                                                          \
  X(adf_dark,                    1)                                                          \
  X(adf_lit,                     2)                                                          \
  X(dme_dark,                    3)                                                          \
  X(dme_lit,                     4)                                                          \
  X(mkr_dark,                    5)                                                          \
  X(mkr_lit,                     6)                                                          \
  X(nav2_dark,                   7)                                                          \
  X(nav2_lit,                    8)                                                          \
  X(nav1_dark,                   9)                                                          \
  X(nav1_lit,                   10)                                                          \
  X(vhf2_dark,                  11)                                                          \
  X(vhf2_lit,                   12)                                                          \
  X(vhf1_dark,                  13)                                                          \
  X(vhf1_lit,                   14)

// The elements of "Speed Card". The groups differ in size, so no fixed step leads from one to the
// next: landing has three flap settings (1 to 3), climb a single entry (4), takeoff two settings
// with a safety and a rotation speed each (5 to 8), and stall three settings (9 to 11). Within a
// group the larger flap setting comes first.
#define PANEL_SPEED_CARD_ELEMENTS(X)                                                         \
  X(card,                        0)  /* with its labels */                                   \
  X(landing_flaps_2,             1)                                                          \
  X(landing_flaps_1,             2)                                                          \
  X(landing_flaps_up,            3)                                                          \
  X(best_rate_of_climb,          4)                                                          \
  X(takeoff_flaps_1_safety,      5)                                                          \
  X(takeoff_flaps_1_rotation,    6)                                                          \
  X(takeoff_flaps_up_safety,     7)                                                          \
  X(takeoff_flaps_up_rotation,   8)                                                          \
  X(stall_flaps_2,               9)                                                          \
  X(stall_flaps_1,              10)                                                          \
  X(stall_flaps_up,             11)

// The elements of "Vintra wiper". Arm and blade are separate elements, so each can be addressed by
// itself in a script.
#define PANEL_WIPER_ELEMENTS(X)                                                              \
  X(windshield,                  0)  /* all black */                                         \
  X(arm,                         1)  /* with its parallel rod */                             \
  X(blade,                       2)

// The elements of "Vintra wiper switch". The middle position has no element, because the face
// shows it; OFF thus corresponds to neither lever element being needed.
#define PANEL_WIPER_SWITCH_ELEMENTS(X)                                                       \
  X(switch_face,                 0)  /* the lever in the middle (OFF) */                     \
  X(lever_park,                  1)  /* lever down */                                        \
  X(lever_on,                    2)  /* lever up */

// The elements of "Vintra wiper speed knob". The name pointer also occurs in the aileron trim
// list; the two don't clash, because each list gets a namespace of its own.
#define PANEL_WIPER_SPEED_KNOB_ELEMENTS(X)                                                   \
  X(knob_face,                   0)  /* labelled WIPER SPEED */                              \
  X(pointer,                     1)

// "QMRT_KX4_STBY_AI", in the oldest format: its element records are fields of
// one object in this order, each named as here (standby/standby_ai.cpp).
#define PANEL_STBY_AI_ELEMENTS(X)                                                            \
  X(bezel,                       0)  /* with the sphere window and the bank scale */         \
  X(sphere,                      1)  /* pitch and bank */                                    \
  X(bank_pointer,                2)                                                          \
  X(off_flag,                    3)
// clang-format on

namespace el {

// Each list in its own namespace: its names as an enumeration (index), their
// count, and their spellings in index order.
#define PANEL_ELEMENT_ENUM(name, index) name = index,
// The # operator turns the name into a string exactly as it is spelled in the list. Renaming an
// element therefore changes both its enumerator and the word that scripts must use, and a script
// with the old word no longer finds it.
#define PANEL_ELEMENT_NAME(name, index) #name,
// Collects the written indices into an array, because the enumeration alone would accept a gap or
// a repeated value without complaint. Only as an array can counts_up go through them.
#define PANEL_ELEMENT_INDEX(name, index) index,
// Expands the same list three times, so enumerators, spellings and indices cannot differ in length
// or order. LIST is passed as a bare macro name and expands only where parentheses follow it
// inside. The enumeration is unscoped with uint32_t beneath, so a name converts to an index
// without a cast, and the surrounding namespace keeps names such as needle apart between lists.
// The last static_assert brings its own semicolon, so the uses below have none.
#define PANEL_ELEMENT_LIST(space, LIST)                                                  \
  namespace space {                                                                      \
  enum Index : uint32_t { LIST(PANEL_ELEMENT_ENUM) };                                    \
  inline constexpr std::string_view kNames[] = {LIST(PANEL_ELEMENT_NAME)};               \
  inline constexpr uint32_t kIndices[] = {LIST(PANEL_ELEMENT_INDEX)};                    \
  inline constexpr uint32_t kCount = sizeof kIndices / sizeof kIndices[0];               \
  }                                                                                      \
  static_assert(detail::counts_up(space::kIndices), #space ": indices from 0 up, once"); \
  static_assert(detail::names_once(space::kNames), #space ": every name once");

namespace detail {
// Takes the array by reference so that N is deduced from it; as a pointer the length would be
// lost. Comparing each entry with its own position rules out a gap, a repeat, a wrong order and a
// start other than 0 in a single test.
template <std::size_t N>
constexpr bool counts_up(const uint32_t (&indices)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    // For the indices 0, 1, 3 this fails at i = 2, since 3 is not 2; for 0, 1, 1 it fails there
    // too.
    if (indices[i] != i) return false;
  }
  // Getting here proves that kNames[i] is the spelling of the enumerator with value i.
  // element_index relies on this when it returns a position as an index.
  return true;
}
// Compares the names by their text. If a name stood twice in a list, element_index would find only
// the first, and the second element could not be reached by name.
template <std::size_t N>
constexpr bool names_once(const std::string_view (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    // j stays below i, so each pair is compared once and no name with itself. The 28 annunciator
    // names take 28 * 27 / 2 = 378 comparisons, all done by the compiler because the result feeds
    // a static_assert.
    for (std::size_t j = 0; j < i; ++j) {
      if (names[i] == names[j]) return false;
    }
  }
  // A list of one name arrives here without any comparison, as xml_sounds does.
  return true;
}
}  // namespace detail

// These uses must come after namespace detail, whose checks they call, and before the #undef
// lines: the helper macros are looked up where a list is expanded, not where PANEL_ELEMENT_LIST is
// defined. A new gauge needs its X list above, a line here and an entry in kGaugeElements; without
// the entry the code compiles, but lookups by the gauge's name find nothing.
PANEL_ELEMENT_LIST(annunciator, PANEL_ANNUNCIATOR_ELEMENTS)
PANEL_ELEMENT_LIST(warning, PANEL_WARNING_ELEMENTS)
PANEL_ELEMENT_LIST(rpm, PANEL_RPM_ELEMENTS)
PANEL_ELEMENT_LIST(dial, PANEL_DIAL_ELEMENTS)
PANEL_ELEMENT_LIST(throttle, PANEL_THROTTLE_ELEMENTS)
PANEL_ELEMENT_LIST(fuel_panel, PANEL_FUEL_PANEL_ELEMENTS)
PANEL_ELEMENT_LIST(starter_panel, PANEL_STARTER_PANEL_ELEMENTS)
PANEL_ELEMENT_LIST(flapswitch, PANEL_FLAPSWITCH_ELEMENTS)
PANEL_ELEMENT_LIST(flap_indicator, PANEL_FLAP_INDICATOR_ELEMENTS)
PANEL_ELEMENT_LIST(toebrakes, PANEL_TOEBRAKES_ELEMENTS)
PANEL_ELEMENT_LIST(xml_sounds, PANEL_XML_SOUNDS_ELEMENTS)
PANEL_ELEMENT_LIST(stall, PANEL_STALL_ELEMENTS)
PANEL_ELEMENT_LIST(fuel_quantity, PANEL_FUEL_QUANTITY_ELEMENTS)
PANEL_ELEMENT_LIST(fuel_quantity_vc, PANEL_FUEL_QUANTITY_VC_ELEMENTS)
PANEL_ELEMENT_LIST(aileron_trim, PANEL_AILERON_TRIM_ELEMENTS)
PANEL_ELEMENT_LIST(totalizer, PANEL_TOTALIZER_ELEMENTS)
PANEL_ELEMENT_LIST(ics_panel, PANEL_ICS_PANEL_ELEMENTS)
PANEL_ELEMENT_LIST(speed_card, PANEL_SPEED_CARD_ELEMENTS)
PANEL_ELEMENT_LIST(wiper, PANEL_WIPER_ELEMENTS)
PANEL_ELEMENT_LIST(wiper_switch, PANEL_WIPER_SWITCH_ELEMENTS)
PANEL_ELEMENT_LIST(wiper_speed_knob, PANEL_WIPER_SPEED_KNOB_ELEMENTS)
PANEL_ELEMENT_LIST(stby_ai, PANEL_STBY_AI_ELEMENTS)

#undef PANEL_ELEMENT_LIST
#undef PANEL_ELEMENT_INDEX
#undef PANEL_ELEMENT_NAME
#undef PANEL_ELEMENT_ENUM

// The element names of a gauge, by the gauge's name.
struct GaugeElements {
  // The key of the lookup, compared exactly, with case, spaces and underscores. It has to match
  // the name in the gauge's own record, as "Vintra Toebrakes" does in gauge_record.
  std::string_view gauge;
  // A view that owns nothing. It points to a list's kNames, which lasts as long as the program, so
  // copies of it may be kept. Twin gauges view the same array: "Vintra L-RPM" and "Vintra R-RPM"
  // both point to rpm::kNames.
  std::span<const std::string_view> names;
};

// clang-format off
inline constexpr GaugeElements kGaugeElements[] = {
    {"Vintra annunciator", annunciator::kNames},
    {"Vintra warning", warning::kNames},
    {"Vintra warning_vc", warning::kNames},
    {"Vintra L-RPM", rpm::kNames},
    {"Vintra R-RPM", rpm::kNames},
    {"Vintra L-ITT", dial::kNames},
    {"Vintra R-ITT", dial::kNames},
    {"Vintra L-NG", dial::kNames},
    {"Vintra R-NG", dial::kNames},
    {"Vintra Throttle", throttle::kNames},
    {"Vintra Fuel Panel_vc", fuel_panel::kNames},
    {"Vintra Fuel Panel", fuel_panel::kNames},
    {"Vintra Starter Panel", starter_panel::kNames},
    {"Vintra L-FF", dial::kNames},
    {"Vintra R-FF", dial::kNames},
    {"Vintra L-Torque", dial::kNames},
    {"Vintra R-Torque", dial::kNames},
    {"Vintra Flapswitch", flapswitch::kNames},
    {"Vintra Flap Position Indicator", flap_indicator::kNames},
    {"Vintra Toebrakes", toebrakes::kNames},
    {"Vintra XML sounds", xml_sounds::kNames},
    {"Vintra stall", stall::kNames},
    {"Vintra L_Fuelquantity", fuel_quantity::kNames},
    {"Vintra R_Fuelquantity", fuel_quantity::kNames},
    {"Vintra L_Fuelquantity_VC", fuel_quantity_vc::kNames},
    {"Vintra R_Fuelquantity_VC", fuel_quantity_vc::kNames},
    {"Aileron Trim", aileron_trim::kNames},
    {"Fueltotalizer Master", totalizer::kNames},
    {"Fueltotalizer Slave", totalizer::kNames},
    {"ICS Control Panel", ics_panel::kNames},
    {"Speed Card", speed_card::kNames},
    {"Vintra wiper", wiper::kNames},
    {"Vintra wiper switch", wiper_switch::kNames},
    {"Vintra wiper speed knob", wiper_speed_knob::kNames},
    {"QMRT_KX4_STBY_AI", stby_ai::kNames},
};
// clang-format on

// The element names of a gauge; empty for a gauge without a list.
constexpr std::span<const std::string_view> element_names(std::string_view gauge) {
  // Goes through the table from the top and stops at the first match, so a second entry with the
  // same gauge name would never be reached.
  for (const GaugeElements& entry : kGaugeElements) {
    // The whole name has to match, not a beginning of it: "Vintra Fuel Panel" passes over "Vintra
    // Fuel Panel_vc", which stands before it, and the order of the entries does not matter.
    if (entry.gauge == gauge) return entry.names;
  }
  // A span of size 0, so a caller can loop over the result without testing it first.
  return {};
}

// An element's index by its gauge's name and its own; nothing for an unknown
// name.
constexpr std::optional<uint32_t> element_index(std::string_view gauge, std::string_view name) {
  // An unknown gauge gives an empty span here, the loop below does not run, and the result is the
  // same as for an unknown name. A caller that must tell the two apart has to ask element_names
  // itself.
  const std::span<const std::string_view> names = element_names(gauge);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The position is the index, as counts_up has proved for each list. The cast loses nothing:
    // the longest lists have 28 names.
    if (names[i] == name) return static_cast<uint32_t>(i);
  }
  // Nothing is kept distinct from 0, which is a valid index (dial_face, for example). Callers must
  // test whether there is a value, not whether it is nonzero.
  return std::nullopt;
}

// An empty optional never equals a number, so this also fails if the gauge or the element is not
// found. A change of order in the annunciator list that moves this name shows up here.
static_assert(element_index("Vintra annunciator", "oil_lo_press_left_cover") == 18);
// Looks up a twin through the shared dial list, and shows that digits are not names: "1" gives
// nothing although index 1 exists. Code that accepts numbers as well has to convert them itself
// before or after asking here.
static_assert(element_index("Vintra R-ITT", "needle") == 1 && !element_index("Vintra R-ITT", "1"));
// The last name of the last entry in the table, so both searches have to run through to their
// ends: 3 is the final index of the stby_ai list.
static_assert(element_index("QMRT_KX4_STBY_AI", "off_flag") == 3);

}  // namespace el
