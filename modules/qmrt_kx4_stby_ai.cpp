// The standby attitude indicator module: one gauge in the oldest format
// (gauge header version 610, module version 0).
#include "core/module_frame.h"
#include "modules/module_exports.h"
#include "standby/standby_ai.h"

namespace {

panel::GaugeHeader* gauge_list[] = {&standby::stby_ai_gauge, nullptr};

}  // namespace

PANEL_MODULE_RECORDS(panel::kModuleVersionOldest, gauge_list)
