// Every gauge the three modules provide, with the module that holds it.
#pragma once

#include <cstddef>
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

// A gauge as scripts, panel files and the command line name it: "NAME", or
// "MODULE!NAME" to say which module holds it (module empty for the first).
struct GaugeReference {
  std::string_view module;
  std::string_view name;
};
constexpr GaugeReference parse_gauge_reference(std::string_view reference) {
  const std::size_t bang = reference.find('!');
  if (bang == std::string_view::npos) return {{}, reference};
  return {reference.substr(0, bang), reference.substr(bang + 1)};
}

// The entry of a gauge name, or null.
const CatalogEntry* catalog_find(std::string_view gauge);

inline constexpr std::string_view kModuleNames[] = {"Vintra_V2", "Vintra.wiper",
                                                    "QMRT_KX4_STBY_AI"};

}  // namespace panelhost
