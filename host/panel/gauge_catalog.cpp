#include "host/panel/gauge_catalog.h"

#include <iterator>

namespace panelhost {
namespace {

constexpr CatalogEntry kCatalog[] = {
    {"Vintra_V2", "Vintra annunciator", true},
    {"Vintra_V2", "Vintra warning", true},
    {"Vintra_V2", "Vintra warning_vc", true},
    {"Vintra_V2", "Vintra L-RPM", true},
    {"Vintra_V2", "Vintra R-RPM", true},
    {"Vintra_V2", "Vintra L-ITT", true},
    {"Vintra_V2", "Vintra R-ITT", true},
    {"Vintra_V2", "Vintra L-NG", true},
    {"Vintra_V2", "Vintra R-NG", true},
    {"Vintra_V2", "Vintra Throttle", true},
    {"Vintra_V2", "Vintra Fuel Panel_vc", true},
    {"Vintra_V2", "Vintra Fuel Panel", true},
    {"Vintra_V2", "Vintra Starter Panel", true},
    {"Vintra_V2", "Vintra L-FF", true},
    {"Vintra_V2", "Vintra R-FF", true},
    {"Vintra_V2", "Vintra L-Torque", true},
    {"Vintra_V2", "Vintra R-Torque", true},
    {"Vintra_V2", "Vintra Flapswitch", true},
    {"Vintra_V2", "Vintra Flap Position Indicator", true},
    {"Vintra_V2", "Vintra Toebrakes", true},
    {"Vintra_V2", "Vintra XML sounds", true},
    {"Vintra_V2", "Vintra stall", true},
    {"Vintra_V2", "Vintra L_Fuelquantity", true},
    {"Vintra_V2", "Vintra R_Fuelquantity", true},
    {"Vintra_V2", "Vintra L_Fuelquantity_VC", true},
    {"Vintra_V2", "Vintra R_Fuelquantity_VC", true},
    {"Vintra_V2", "Aileron Trim", true},
    {"Vintra_V2", "Fueltotalizer Master", true},
    {"Vintra_V2", "Fueltotalizer Slave", true},
    {"Vintra_V2", "ICS Control Panel", true},
    {"Vintra_V2", "Speed Card", true},
    {"Vintra.wiper", "Vintra wiper", true},
    {"Vintra.wiper", "Vintra wiper switch", true},
    {"Vintra.wiper", "Vintra wiper speed knob", true},
    {"QMRT_KX4_STBY_AI", "QMRT_KX4_STBY_AI", true},
};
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
  return entry != nullptr && entry->module == module && entry->complete;
}

}  // namespace panelhost
