#include "host/panel/gauge_catalog.h"

#include <iterator>

namespace panelhost {
namespace {

constexpr CatalogEntry kCatalog[] = {
    {"Vintra_V2", "Vintra annunciator"},
    {"Vintra_V2", "Vintra warning"},
    {"Vintra_V2", "Vintra warning_vc"},
    {"Vintra_V2", "Vintra L-RPM"},
    {"Vintra_V2", "Vintra R-RPM"},
    {"Vintra_V2", "Vintra L-ITT"},
    {"Vintra_V2", "Vintra R-ITT"},
    {"Vintra_V2", "Vintra L-NG"},
    {"Vintra_V2", "Vintra R-NG"},
    {"Vintra_V2", "Vintra Throttle"},
    {"Vintra_V2", "Vintra Fuel Panel_vc"},
    {"Vintra_V2", "Vintra Fuel Panel"},
    {"Vintra_V2", "Vintra Starter Panel"},
    {"Vintra_V2", "Vintra L-FF"},
    {"Vintra_V2", "Vintra R-FF"},
    {"Vintra_V2", "Vintra L-Torque"},
    {"Vintra_V2", "Vintra R-Torque"},
    {"Vintra_V2", "Vintra Flapswitch"},
    {"Vintra_V2", "Vintra Flap Position Indicator"},
    {"Vintra_V2", "Vintra Toebrakes"},
    {"Vintra_V2", "Vintra XML sounds"},
    {"Vintra_V2", "Vintra stall"},
    {"Vintra_V2", "Vintra L_Fuelquantity"},
    {"Vintra_V2", "Vintra R_Fuelquantity"},
    {"Vintra_V2", "Vintra L_Fuelquantity_VC"},
    {"Vintra_V2", "Vintra R_Fuelquantity_VC"},
    {"Vintra_V2", "Aileron Trim"},
    {"Vintra_V2", "Fueltotalizer Master"},
    {"Vintra_V2", "Fueltotalizer Slave"},
    {"Vintra_V2", "ICS Control Panel"},
    {"Vintra_V2", "Speed Card"},
    {"Vintra.wiper", "Vintra wiper"},
    {"Vintra.wiper", "Vintra wiper switch"},
    {"Vintra.wiper", "Vintra wiper speed knob"},
    {"QMRT_KX4_STBY_AI", "QMRT_KX4_STBY_AI"},
};
static_assert(std::size(kCatalog) == 31 + 3 + 1);

}  // namespace

const CatalogEntry* catalog_find(std::string_view gauge) {
  for (const CatalogEntry& entry : kCatalog) {
    if (entry.gauge == gauge) return &entry;
  }
  return nullptr;
}

}  // namespace panelhost
