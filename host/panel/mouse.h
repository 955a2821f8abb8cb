// A gauge's mouse-area list as a tree of areas with boxes resolved against
// their parents, hit-testing for pointer actions, and the formatting of its
// tooltips.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/gauge_model.h"

namespace panelhost {

struct MouseNode {
  const panel::MouseRect* rect;
  panel::PixelBox box;  // in pixels of the gauge's background bitmap
  int parent;           // index of the enclosing parent node, -1 at the top
};

class MouseTree {
 public:
  // Reads the list up to its end record. A box of (0,0,0,0) covers the
  // enclosing area; the outermost area is the gauge (`size`).
  void build(const panel::MouseRect* list, panel::PixelSize size);
  void clear() { nodes_.clear(); }

  // The first child area in list order that holds the point, inside every
  // enclosing parent, and whose mouse flags accept one of `action` bits.
  const MouseNode* hit(int32_t x, int32_t y, uint32_t action) const;
  const std::vector<MouseNode>& nodes() const { return nodes_; }

 private:
  bool holds(const MouseNode& node, int32_t x, int32_t y) const;
  std::vector<MouseNode> nodes_;
};

// Replaces "%N!d!" with the N-th argument (1-based) truncated towards zero to
// a decimal integer. Other text is kept as it stands.
std::string format_tooltip(const char* format, const std::vector<double>& arguments);

}  // namespace panelhost
