/*
 * Turns the left button's press, moves and held repeats into calls to a gauge's mouse areas. A
 * press hit-tests and yields a HeldArea; moves and repeats work from that record without a new hit
 * test, so they reach the same area wherever the pointer has gone. The record points at the gauge,
 * which must outlive it.
 */
#include "host/panel/pointer.h"

namespace panelhost {
namespace {

// Half-open: x 10 with width 5 holds 10 to 14. The sums are 64-bit so that an edge past the
// int32_t range cannot overflow.
bool contains(const panel::PixelBox& box, int32_t x, int32_t y) {
  return x >= box.x && y >= box.y && int64_t{x} < int64_t{box.x} + box.width &&
         int64_t{y} < int64_t{box.y} + box.height;
}

}  // namespace

std::optional<HeldArea> press_area(Host& host, PlacedGauge& gauge, int32_t x, int32_t y) {
  if (!gauge.mouse_active) return std::nullopt;
  const MouseNode* node = gauge.mouse.hit(x, y, panel::kMouseLeftSingle | panel::kMouseDownRepeat);
  if (node == nullptr || (node->rect->mouse_flags & panel::kMouseDownRepeat) == 0) {
    node = gauge.mouse.hit(x, y, panel::kMouseLeftSingle | panel::kMouseLeftDrag);
  }
  if (node == nullptr) return std::nullopt;
  // Filled before the press call, since nothing may be read through `node` once the handler has
  // run.
  const HeldArea held{.gauge = &gauge,
                      .node = *node,
                      .repeats = (node->rect->mouse_flags & panel::kMouseDownRepeat) != 0};
  if (held.node.rect->mouse_flags & panel::kMouseLeftSingle) {
    host.call_area(gauge, held.node, x, y, panel::kMouseLeftSingle);
  }
  return held;
}

bool move_held(Host& host, const HeldArea& held, int32_t x, int32_t y) {
  if (!held.gauge->mouse_active || (held.node.rect->mouse_flags & panel::kMouseLeftDrag) == 0) {
    return false;
  }
  host.call_area(*held.gauge, held.node, x, y, panel::kMouseLeftDrag);
  return true;
}

bool repeat_held(Host& host, const HeldArea& held, int32_t x, int32_t y) {
  if (!held.gauge->mouse_active || !held.repeats) return false;
  host.call_area(*held.gauge, held.node, x, y, panel::kMouseDownRepeat);
  return true;
}

const MouseNode* area_at(const PlacedGauge& gauge, int32_t x, int32_t y, panel::MouseKind kind) {
  const std::vector<MouseNode>& nodes = gauge.mouse.nodes();
  for (const MouseNode& node : nodes) {
    if (node.rect->kind != kind) continue;
    bool inside = true;
    // Climbs until a box misses the point or a negative parent index marks a root.
    for (const MouseNode* n = &node; inside; n = &nodes[n->parent]) {
      inside = contains(n->box, x, y);
      if (n->parent < 0) break;
    }
    if (inside) return &node;
  }
  return nullptr;
}

}  // namespace panelhost
