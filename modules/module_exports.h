// A module exports exactly `Linkage` and `ImportTable`; everything else is
// built with hidden visibility (and the linker's version script hides any
// symbol that slips through).
#pragma once

#if defined(_WIN32)
#define PANEL_MODULE_EXPORT __declspec(dllexport)
#else
#define PANEL_MODULE_EXPORT __attribute__((visibility("default")))
#endif
