/*
 * Builds a table at compile time that ties each gauge name to its module and its element names,
 * and finds a row by gauge name. The element names are fetched through the gauge name while the
 * table is built, so they are not typed in here. Two static assertions guard the table's length
 * and its names, so a bad edit fails the build and not the run.
 */
#include "host/panel/gauge_catalog.h"

#include <iterator>

namespace panelhost {
namespace {

// The gauge text is also the key for the element names, so a misspelt name can cost the row its
// elements as well as its match.
constexpr CatalogEntry entry(std::string_view module, std::string_view gauge) {
  return {module, gauge, el::element_names(gauge)};
}

constexpr CatalogEntry kCatalog[] = {
    entry("Vintra_V2", "Vintra annunciator"),
    entry("Vintra_V2", "Vintra warning"),
    entry("Vintra_V2", "Vintra warning_vc"),
    entry("Vintra_V2", "Vintra L-RPM"),
    entry("Vintra_V2", "Vintra R-RPM"),
    entry("Vintra_V2", "Vintra L-ITT"),
    entry("Vintra_V2", "Vintra R-ITT"),
    entry("Vintra_V2", "Vintra L-NG"),
    entry("Vintra_V2", "Vintra R-NG"),
    entry("Vintra_V2", "Vintra Throttle"),
    entry("Vintra_V2", "Vintra Fuel Panel_vc"),
    entry("Vintra_V2", "Vintra Fuel Panel"),
    entry("Vintra_V2", "Vintra Starter Panel"),
    entry("Vintra_V2", "Vintra L-FF"),
    entry("Vintra_V2", "Vintra R-FF"),
    entry("Vintra_V2", "Vintra L-Torque"),
    entry("Vintra_V2", "Vintra R-Torque"),
    entry("Vintra_V2", "Vintra Flapswitch"),
    entry("Vintra_V2", "Vintra Flap Position Indicator"),
    entry("Vintra_V2", "Vintra Toebrakes"),
    entry("Vintra_V2", "Vintra XML sounds"),
    entry("Vintra_V2", "Vintra stall"),
    entry("Vintra_V2", "Vintra L_Fuelquantity"),
    entry("Vintra_V2", "Vintra R_Fuelquantity"),
    entry("Vintra_V2", "Vintra L_Fuelquantity_VC"),
    entry("Vintra_V2", "Vintra R_Fuelquantity_VC"),
    entry("Vintra_V2", "Aileron Trim"),
    entry("Vintra_V2", "Fueltotalizer Master"),
    entry("Vintra_V2", "Fueltotalizer Slave"),
    entry("Vintra_V2", "ICS Control Panel"),
    entry("Vintra_V2", "Speed Card"),
    entry("Vintra.wiper", "Vintra wiper"),
    entry("Vintra.wiper", "Vintra wiper switch"),
    entry("Vintra.wiper", "Vintra wiper speed knob"),
    entry("QMRT_KX4_STBY_AI", "QMRT_KX4_STBY_AI"),
};
// The terms are the rows of each module in table order; adding a gauge means raising its module's
// term.
static_assert(std::size(kCatalog) == 31 + 3 + 1);

// Every gauge of the three modules names its elements.
constexpr bool every_gauge_named() {
  for (const CatalogEntry& e : kCatalog) {
    // An empty span is allowed by CatalogEntry but refused here, so a new gauge needs its element
    // names before its row compiles.
    if (e.elements.empty()) return false;
  }
  return true;
}
static_assert(every_gauge_named());

}  // namespace

const CatalogEntry* catalog_find(std::string_view gauge) {
  for (const CatalogEntry& entry : kCatalog) {
    // The comparison is exact and ignores the module. A caller holding "MODULE!NAME" must pass
    // only the name part and compare the module itself.
    if (entry.gauge == gauge) return &entry;
  }
  return nullptr;
}

}  // namespace panelhost
