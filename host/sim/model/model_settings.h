// The model's settings as words, for scripts and command lines:
//
//   power on|off                  panel power (the panel's master switch)
//   oat DEGREES_C                 outside air temperature, -60 to 60
//   fuel TANK POUNDS              fuel in left_main, right_main (0 to 904.5),
//                                 left_ext or right_ext (0 to 220)
//   fault KIND left|right on|off  fire, generator, boost_pump (both), boost_pump_1,
//                                 boost_pump_2, starter or leak
//   fault clear                   every fault repaired
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/sim/model/aircraft_model.h"

namespace panelhost {

// True when the words make a setting; otherwise false, with what is wrong in
// `error`.
bool check_model_setting(std::span<const std::string_view> words, std::string& error);
// Carries out a setting that check_model_setting accepted.
void apply_model_setting(AircraftModel& model, std::span<const std::string_view> words);

}  // namespace panelhost
