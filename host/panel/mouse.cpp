/*
 * Turns a gauge's flat list of mouse records into nodes with boxes in gauge coordinates and links
 * to their parents, then finds the node that takes a click. hit sees only what the last build
 * stored, and the nodes point at the list's records, so the list must outlive their use.
 * format_tooltip stands apart and fills numbers into tooltip text.
 */
#include "host/panel/mouse.h"

#include <cmath>
#include <cstdio>

#include "core/numeric.h"

namespace panelhost {
namespace {

// A list longer than this has lost its end record.
constexpr int kMaxRecords = 4096;

panel::PixelBox resolve(const panel::PixelBox& box, const panel::PixelBox& enclosing) {
  // An all-zero box stands for the whole enclosing area. Otherwise the position is relative: {5,
  // 5, 20, 10} inside a box at 100, 50 becomes {105, 55, 20, 10}.
  if (box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0) return enclosing;
  return {enclosing.x + box.x, enclosing.y + box.y, box.width, box.height};
}

bool contains(const panel::PixelBox& box, int32_t x, int32_t y) {
  // The far edges are outside: x = 10 with width 5 covers 10 to 14.
  return x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;
}

}  // namespace

void MouseTree::build(const panel::MouseRect* list, panel::PixelSize size) {
  nodes_.clear();
  if (list == nullptr) return;
  const panel::PixelBox gauge{0, 0, size.width, size.height};
  // Indices of the parents still open, innermost last; indices stay right while nodes_ grows.
  std::vector<int> open;
  for (int i = 0; i < kMaxRecords && list[i].kind != panel::MouseKind::End; ++i) {
    const panel::MouseRect& rect = list[i];
    const int parent = open.empty() ? -1 : open.back();
    const panel::PixelBox& enclosing = parent < 0 ? gauge : nodes_[parent].box;
    switch (rect.kind) {
      case panel::MouseKind::Parent:
        nodes_.push_back({&rect, resolve(rect.box, enclosing), parent});
        open.push_back(static_cast<int>(nodes_.size()) - 1);
        break;
      case panel::MouseKind::Child:
      case panel::MouseKind::Tooltip:
        nodes_.push_back({&rect, resolve(rect.box, enclosing), parent});
        break;
      case panel::MouseKind::EndParent:
        // A surplus EndParent is ignored, and later records then belong to the gauge itself.
        if (!open.empty()) open.pop_back();
        break;
      case panel::MouseKind::End:
        break;
    }
  }
}

bool MouseTree::holds(const MouseNode& node, int32_t x, int32_t y) const {
  for (const MouseNode* n = &node;; n = &nodes_[n->parent]) {
    // Every ancestor must contain the point too, so the part of a child that sticks out of its
    // parent does not react.
    if (!contains(n->box, x, y)) return false;
    if (n->parent < 0) return true;
  }
}

const MouseNode* MouseTree::hit(int32_t x, int32_t y, uint32_t action) const {
  for (const MouseNode& node : nodes_) {
    if (node.rect->kind != panel::MouseKind::Child) continue;
    // One shared flag bit is enough. Where boxes overlap, the earliest record in the list wins.
    if ((node.rect->mouse_flags & action) == 0 || node.rect->handler == nullptr) continue;
    if (holds(node, x, y)) return &node;
  }
  return nullptr;
}

std::string format_tooltip(const char* format, const std::vector<double>& arguments) {
  std::string out;
  if (format == nullptr) return out;
  for (const char* p = format; *p != '\0';) {
    // "%N!d!" with N from 1 to 9
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && p[2] == '!' && p[3] == 'd' && p[4] == '!') {
      const std::size_t index = static_cast<std::size_t>(p[1] - '1');
      // A number without an argument prints 0: "%2!d!" with one argument gives "0".
      const double value = index < arguments.size() ? arguments[index] : 0.0;
      out += std::to_string(panel::saturating_truncate<int64_t>(value));
      p += 5;
    } else {
      out += *p++;
    }
  }
  return out;
}

}  // namespace panelhost
