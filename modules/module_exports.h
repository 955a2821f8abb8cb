// A module exports exactly `Linkage` and `ImportTable`; everything else is
// built with hidden visibility (and the linker's version script hides any
// symbol that slips through).
#pragma once

#if defined(_WIN32)
#define PANEL_MODULE_EXPORT __declspec(dllexport)
#else
#define PANEL_MODULE_EXPORT __attribute__((visibility("default")))
#endif

// The two exported records of a module: its `Linkage`, with the module
// version (one of panel::kModuleVersion*) and the null-ended gauge list, and
// its `ImportTable`, whose one entry the panel system fills with its service
// table at load.
#define PANEL_MODULE_RECORDS(version, gauges)                         \
  extern "C" {                                                        \
  PANEL_MODULE_EXPORT constinit panel::ModuleLinkage Linkage = {      \
      .module_id = panel::kModuleLinkageId,                           \
      .module_init = panel::module_init,                              \
      .module_deinit = panel::module_deinit,                          \
      .reserved1 = 0,                                                 \
      .reserved2 = 0,                                                 \
      .module_version = (version),                                    \
      .gauge_list = (gauges),                                         \
  };                                                                  \
  PANEL_MODULE_EXPORT constinit panel::ImportEntry ImportTable[2] = { \
      {panel::kPanelServiceId, nullptr},                              \
      {0, nullptr},                                                   \
  };                                                                  \
  }
