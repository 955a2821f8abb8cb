// Every gauge the three modules provide, with the module that holds it and
// whether its logic is complete in this build (the others draw their face
// only, so far).
#pragma once

#include <string_view>

namespace panelhost {

struct CatalogEntry {
  std::string_view module;
  std::string_view gauge;
  bool complete;
};

// The entry of a gauge name, or null.
const CatalogEntry* catalog_find(std::string_view gauge);
bool catalog_complete(std::string_view module, std::string_view gauge);

inline constexpr std::string_view kModuleNames[] = {"Vintra_V2", "Vintra.wiper",
                                                     "QMRT_KX4_STBY_AI"};

}  // namespace panelhost
