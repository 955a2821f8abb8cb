#pragma once

#include "core/panel_service.h"

namespace panelhost {

// Fills every operation the modules use; the other slots stay empty.
void fill_service_table(panel::PanelServices& table);

}  // namespace panelhost
