// A pointer held down on a gauge, as a person works the panel live: the
// press picks the area once, and the moves and repeats while the button is
// down go to that area, as `drag` and `hold` do in one go.
#pragma once

#include <cstdint>
#include <optional>

#include "host/panel/mouse.h"
#include "host/panel/panel_host.h"

namespace panelhost {

struct HeldArea {
  PlacedGauge* gauge = nullptr;
  MouseNode node{};      // a copy: the handler may rebuild the tree
  bool repeats = false;  // the area takes a repeat call every tick while held
};

// The left button pressed at pixel (x, y) of the gauge's background bitmap.
// An area that takes repeats is held as `hold` holds it (its press call
// made); otherwise the area that takes a press or a drag, as `drag` picks it,
// with its press call made if it takes one. Nothing when no area is there.
std::optional<HeldArea> press_area(Host& host, PlacedGauge& gauge, int32_t x, int32_t y);
// The pointer moved to (x, y) while held: a drag call where the area takes it.
bool move_held(Host& host, const HeldArea& held, int32_t x, int32_t y);
// One repeat call, made after each tick while the button is down.
bool repeat_held(Host& host, const HeldArea& held, int32_t x, int32_t y);

// The first area (in list order) of the given kind that holds the point,
// inside every enclosing parent; null when none does.
const MouseNode* area_at(const PlacedGauge& gauge, int32_t x, int32_t y, panel::MouseKind kind);

}  // namespace panelhost
