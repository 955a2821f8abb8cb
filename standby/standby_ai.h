#pragma once

#include "core/gauge_model.h"

namespace standby {

extern panel::GaugeHeader stby_ai_gauge;  // "QMRT_KX4_STBY_AI"

}  // namespace standby
