// Gauge records of the wiper module, in its gauge-list order, defined in
// wiper/wiper.cpp and listed by modules/vintra_wiper.cpp.
#pragma once

#include "core/gauge_model.h"

namespace wiper {

extern panel::GaugeHeader wiper_gauge;         // "Vintra wiper"
extern panel::GaugeHeader wiper_switch_gauge;  // "Vintra wiper switch"
extern panel::GaugeHeader speed_knob_gauge;    // "Vintra wiper speed knob"

}  // namespace wiper
