// Every gauge the three modules provide, with the module that holds it.
#pragma once

#include <string_view>

namespace panelhost {

struct CatalogEntry {
  std::string_view module;
  std::string_view gauge;
};

// The entry of a gauge name, or null.
const CatalogEntry* catalog_find(std::string_view gauge);

inline constexpr std::string_view kModuleNames[] = {"Vintra_V2", "Vintra.wiper",
                                                    "QMRT_KX4_STBY_AI"};

}  // namespace panelhost
