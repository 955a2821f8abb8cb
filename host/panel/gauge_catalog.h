// Every gauge the three modules provide, with the module that holds it.
#pragma once

#include <span>
#include <string_view>

#include "core/element_ids.h"

namespace panelhost {

struct CatalogEntry {
  std::string_view module;
  std::string_view gauge;
  // The gauge's element names in index order (core/element_ids.h); empty for
  // a gauge whose elements go by number only.
  std::span<const std::string_view> elements;
};

// The entry of a gauge name, or null.
const CatalogEntry* catalog_find(std::string_view gauge);

inline constexpr std::string_view kModuleNames[] = {"Vintra_V2", "Vintra.wiper",
                                                    "QMRT_KX4_STBY_AI"};

}  // namespace panelhost
