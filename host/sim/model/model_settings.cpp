/*
 * Turns a model setting, given as separate words, into calls on an AircraftModel, in two passes
 * over the same words. check_model_setting decides whether the words are complete and in range and
 * otherwise says what is wrong; apply_model_setting then parses them again and carries the setting
 * out without reporting anything. Both passes use the same name tables and small parsers, so a
 * word means the same thing to each. The check has to come first, because the second pass indexes
 * the words without looking at their count.
 */
#include "host/sim/model/model_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace panelhost {
namespace {

struct TankName {
  std::string_view name;
  Tank tank;
};
constexpr TankName kTanks[] = {{"left_main", Tank::LeftMain},
                               {"right_main", Tank::RightMain},
                               {"left_ext", Tank::LeftExternal},
                               {"right_ext", Tank::RightExternal}};

struct FaultName {
  std::string_view name;
  ModelFault fault;
};
constexpr FaultName kFaults[] = {{"fire", ModelFault::EngineFire},
                                 {"generator", ModelFault::GeneratorFailed},
                                 {"boost_pump", ModelFault::BoostPumpStuck},
                                 {"boost_pump_1", ModelFault::BoostPump1Failed},
                                 {"boost_pump_2", ModelFault::BoostPump2Failed},
                                 {"starter", ModelFault::StarterFailed},
                                 {"leak", ModelFault::FuelLeak}};

// The whole text must be consumed, so "12" gives 12 while "12lb", "+5", " 5" and empty text give
// nothing. from_chars also reads "inf" and "nan", which the isfinite test turns away.
std::optional<double> finite_number(std::string_view text) {
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> on_off(std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

// The match is exact, including case. The pointer leads into the constant table, so it stays
// valid; null means an unknown name.
const TankName* tank_of(std::string_view text) {
  for (const TankName& tank : kTanks) {
    if (tank.name == text) return &tank;
  }
  return nullptr;
}

const FaultName* fault_of(std::string_view text) {
  for (const FaultName& fault : kFaults) {
    if (fault.name == text) return &fault;
  }
  return nullptr;
}

std::optional<Side> side_of(std::string_view text) {
  if (text == "left") return Side::Left;
  if (text == "right") return Side::Right;
  return std::nullopt;
}

}  // namespace

// Leaves `error` untouched when the words are accepted.
bool check_model_setting(std::span<const std::string_view> w, std::string& error) {
  const auto fail = [&error](std::string why) {
    error = std::move(why);
    return false;
  };
  if (w.empty()) return fail("model takes on, off or a setting");
  const std::string_view what = w[0];
  if (what == "power") {
    if (w.size() == 2 && on_off(w[1])) return true;
    return fail("model power is on or off");
  }
  if (what == "oat") {
    // The count is tested before w[1] is read; a wrong count and an unreadable number both end as
    // an empty optional.
    const std::optional<double> celsius = w.size() == 2 ? finite_number(w[1]) : std::nullopt;
    // Both limits are themselves allowed. The message below spells them out as text, so a change
    // to the constants has to be repeated there.
    if (celsius && *celsius >= AircraftModel::kMinOutsideAir &&
        *celsius <= AircraftModel::kMaxOutsideAir) {
      return true;
    }
    return fail("model oat takes degrees Celsius from -60 to 60");
  }
  if (what == "fuel") {
    const TankName* tank = w.size() == 3 ? tank_of(w[1]) : nullptr;
    if (tank == nullptr) {
      return fail("model fuel takes left_main, right_main, left_ext or right_ext and pounds");
    }
    // A full tank as the README gives it, to a tenth of a pound.
    const double full = std::round(AircraftModel::capacity(tank->tank) * 10) / 10;
    // Checked against the rounded figure, so that the limit the message prints is itself accepted:
    // a capacity of 904.46 would give 904.5, and 904.5 pounds would pass.
    const std::optional<double> pounds = finite_number(w[2]);
    if (pounds && *pounds >= 0 && *pounds <= full) return true;
    char why[96];
    std::snprintf(why, sizeof why, "fuel must be a number of pounds, 0 to %.1f in %s", full,
                  std::string(tank->name).c_str());
    return fail(why);
  }
  if (what == "fault") {
    if (w.size() == 2 && w[1] == "clear") return true;
    // From here on exactly four words are present, so w[2] and w[3] can be read.
    if (w.size() != 4 || fault_of(w[1]) == nullptr) {
      return fail(
          "model fault takes fire, generator, boost_pump, boost_pump_1, boost_pump_2, starter "
          "or leak (or clear)");
    }
    if (!side_of(w[2])) return fail("a fault is on the left or right side");
    if (on_off(w[3])) return true;
    return fail("a fault is on or off");
  }
  return fail("unknown model setting: " + std::string(what));
}

// The value_or fallbacks are not reached for words the check accepted; they only spare an empty
// optional from being dereferenced.
void apply_model_setting(AircraftModel& model, std::span<const std::string_view> w) {
  const std::string_view what = w[0];
  if (what == "power") {
    model.set_panel_power(on_off(w[1]).value_or(false));
  } else if (what == "oat") {
    model.set_outside_air_temperature(finite_number(w[1]).value_or(15));
  } else if (what == "fuel") {
    if (const TankName* tank = tank_of(w[1]))
      model.set_fuel(tank->tank, finite_number(w[2]).value_or(0));
  } else if (what == "fault") {
    if (w[1] == "clear") {
      model.clear_faults();
    } else if (const FaultName* fault = fault_of(w[1])) {
      model.set_fault(fault->fault, side_of(w[2]).value_or(Side::Left),
                      on_off(w[3]).value_or(false));
    }
  }
}

}  // namespace panelhost
