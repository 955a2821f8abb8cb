/*
 * Keeps a fixed table of gauge names, each with its module and a completeness flag, and answers
 * questions by scanning it from the top. catalog_complete builds on catalog_find, so both judge a
 * name by the same row. The returned pointer leads into the table itself, so it stays valid for
 * the whole run and the caller frees nothing.
 */
#include "host/gauge_catalog.h"

#include <iterator>

namespace panelhost {
namespace {

constexpr CatalogEntry kCatalog[] = {
    {"Vintra_V2", "Vintra annunciator", false},
    {"Vintra_V2", "Vintra warning", false},
    {"Vintra_V2", "Vintra warning_vc", false},
    {"Vintra_V2", "Vintra L-RPM", true},
    {"Vintra_V2", "Vintra R-RPM", true},
    {"Vintra_V2", "Vintra L-ITT", false},
    {"Vintra_V2", "Vintra R-ITT", false},
    {"Vintra_V2", "Vintra L-NG", false},
    {"Vintra_V2", "Vintra R-NG", false},
    {"Vintra_V2", "Vintra Throttle", true},
    {"Vintra_V2", "Vintra Fuel Panel_vc", true},
    {"Vintra_V2", "Vintra Fuel Panel", true},
    {"Vintra_V2", "Vintra Starter Panel", true},
    {"Vintra_V2", "Vintra L-FF", false},
    {"Vintra_V2", "Vintra R-FF", false},
    {"Vintra_V2", "Vintra L-Torque", false},
    {"Vintra_V2", "Vintra R-Torque", false},
    {"Vintra_V2", "Vintra Flapswitch", false},
    {"Vintra_V2", "Vintra Flap Position Indicator", false},
    {"Vintra_V2", "Vintra Toebrakes", false},
    {"Vintra_V2", "Vintra XML sounds", false},
    {"Vintra_V2", "Vintra stall", false},
    {"Vintra_V2", "Vintra L_Fuelquantity", true},
    {"Vintra_V2", "Vintra R_Fuelquantity", true},
    {"Vintra_V2", "Vintra L_Fuelquantity_VC", true},
    {"Vintra_V2", "Vintra R_Fuelquantity_VC", true},
    {"Vintra_V2", "Aileron Trim", false},
    {"Vintra_V2", "Fueltotalizer Master", true},
    {"Vintra_V2", "Fueltotalizer Slave", true},
    {"Vintra_V2", "ICS Control Panel", false},
    {"Vintra_V2", "Speed Card", false},
    {"Vintra.wiper", "Vintra wiper", true},
    {"Vintra.wiper", "Vintra wiper switch", true},
    {"Vintra.wiper", "Vintra wiper speed knob", true},
    {"QMRT_KX4_STBY_AI", "QMRT_KX4_STBY_AI", true},
};
// Stops the build when a row is added or lost: 31 rows for Vintra_V2, 3 for Vintra.wiper and 1 for
// QMRT_KX4_STBY_AI. A deliberate change must adjust the matching term.
static_assert(std::size(kCatalog) == 31 + 3 + 1);

}  // namespace

const CatalogEntry* catalog_find(std::string_view gauge) {
  for (const CatalogEntry& entry : kCatalog) {
    if (entry.gauge == gauge) return &entry;
  }
  return nullptr;
}

bool catalog_complete(std::string_view module, std::string_view gauge) {
  const CatalogEntry* entry = catalog_find(gauge);
  // The module must agree as well: "Vintra wiper" asked for under "Vintra_V2" gives false,
  // although its row is flagged true. An unknown gauge also gives false.
  return entry != nullptr && entry->module == module && entry->complete;
}

}  // namespace panelhost
