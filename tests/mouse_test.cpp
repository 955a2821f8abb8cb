// Mouse dispatch through the area tree of the test fixture's gauge: boxes
// relative to their parents, the first accepting child in list order, drags
// reaching the pressed area, repeat and wheel, and tooltip formatting.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/module_frame.h"
#include "host/panel/mouse.h"
#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;
using paneltest::keys_since;

constexpr int32_t kFlags = 70100;

class MouseTest : public ::testing::Test {
 protected:
  MouseTest()
      : host_(paneltest::fixture_modules()), gauge_(host_.place("FixturePanel!Fixture Mouse")) {
    mark();
  }
  void mark() { mark_ = host_.sim().keys().size(); }
  // The handler calls since the last mark: (area event, x * 1000 + y).
  std::vector<Key> areas() { return keys_since(host_, mark_, 70001, 70099); }
  std::vector<Key> flags() { return keys_since(host_, mark_, kFlags, kFlags); }

  Host host_;
  PlacedGauge& gauge_;
  std::size_t mark_ = 0;
};

TEST_F(MouseTest, ClickReachesTheFirstChildHoldingThePointRelativeToIt) {
  struct Case {
    int x, y;
    std::vector<Key> expected;
  };
  const Case cases[] = {
      {10, 10, {{70001, 0}}},       // A's top-left corner
      {29, 29, {{70001, 19019}}},   // A's last pixel
      {30, 30, {}},                 // just outside A
      {120, 30, {{70002, 20030}}},  // B lies first over C
      {160, 30, {{70003, 60030}}},  // C where B does not reach
      {199, 99, {{70004, 49049}}},  // D, nested in the right half
      {50, 75, {}},                 // F takes the wheel only
      {210, 95, {}},                // E beyond its parent's box
      {-1, 10, {}},
      {200, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    mark();
    EXPECT_EQ(host_.click(gauge_, c.x, c.y), !c.expected.empty());
    EXPECT_EQ(areas(), c.expected);
  }
  mark();
  host_.click(gauge_, 10, 10);
  EXPECT_EQ(flags(), (std::vector<Key>{{kFlags, 0x20000000}}));
}

TEST_F(MouseTest, DragCallsThePressedAreaForEveryMoveEvenOutsideIt) {
  EXPECT_TRUE(host_.drag(gauge_, 110, 10, 150, -30, 4));
  EXPECT_EQ(areas(), (std::vector<Key>{{70002, 10010},
                                       {70002, 20000},
                                       {70002, 30000 - 10},
                                       {70002, 40000 - 20},
                                       {70002, 50000 - 30}}));
  EXPECT_EQ(flags(), (std::vector<Key>{{kFlags, 0x20000000},
                                       {kFlags, 0x00800000},
                                       {kFlags, 0x00800000},
                                       {kFlags, 0x00800000},
                                       {kFlags, 0x00800000}}));
  // An area without the drag flag hears the press only.
  mark();
  host_.drag(gauge_, 15, 15, 100, 100, 3);
  EXPECT_EQ(areas(), (std::vector<Key>{{70001, 5005}}));
}

TEST_F(MouseTest, HoldRepeatsWhileTheButtonIsDownWithATickBetweenCalls) {
  const uint64_t ticks = host_.ticks();
  host_.hold(gauge_, 160, 60, 3);
  EXPECT_EQ(areas().size(), 4u);
  EXPECT_EQ(
      flags(),
      (std::vector<Key>{
          {kFlags, 0x20000000}, {kFlags, 0x00200000}, {kFlags, 0x00200000}, {kFlags, 0x00200000}}));
  EXPECT_EQ(host_.ticks(), ticks + 3);
  // No repeat flag: the press only, the ticks still run.
  mark();
  host_.hold(gauge_, 12, 12, 2);
  EXPECT_EQ(areas(), (std::vector<Key>{{70001, 2002}}));
}

TEST_F(MouseTest, WheelReachesOnlyAreasThatTakeIt) {
  EXPECT_TRUE(host_.wheel(gauge_, 50, 75, true));
  EXPECT_TRUE(host_.wheel(gauge_, 50, 75, false));
  EXPECT_FALSE(host_.wheel(gauge_, 15, 15, true));
  EXPECT_EQ(areas(), (std::vector<Key>{{70005, 50025}, {70005, 50025}}));
  EXPECT_EQ(flags(), (std::vector<Key>{{kFlags, 0x4000}, {kFlags, 0x2000}}));
}

TEST_F(MouseTest, TooltipsAndHelpIds) {
  host_.sim().set_float(20, -0.5);
  EXPECT_EQ(host_.tooltips(gauge_), std::vector<std::string>{"Fixture -2 and 12345 and 0"});
  host_.sim().set_float(20, 77.99);
  EXPECT_EQ(host_.tooltips(gauge_), std::vector<std::string>{"Fixture -2 and 12345 and 77"});
  EXPECT_EQ(host_.help_ids(gauge_), (std::vector<uint32_t>{0x1111, 0x2222}));
}

TEST(MouseTree, ZeroBoxesCoverTheirParentAndNestedBoxesAddUp) {
  using namespace panel;
  const MouseRect list[] = {
      mouse_parent({0, 0, 0, 0}), mouse_parent({10, 20, 50, 50}),
      mouse_parent({5, 5, 0, 0}),  // not all zero: an empty box
      mouse_end_parent(),         mouse_parent({0, 0, 0, 0}),
      mouse_end_parent(),         mouse_end_parent(),
      mouse_end_parent(),         mouse_end(),
      mouse_parent({1, 1, 1, 1}),  // after the end: never read
  };
  MouseTree tree;
  tree.build(list, {300, 200});
  ASSERT_EQ(tree.nodes().size(), 4u);
  auto box = [&](int i) {
    const auto& b = tree.nodes()[i].box;
    return std::vector<int>{b.x, b.y, b.width, b.height};
  };
  EXPECT_EQ(box(0), (std::vector<int>{0, 0, 300, 200}));
  EXPECT_EQ(box(1), (std::vector<int>{10, 20, 50, 50}));
  EXPECT_EQ(box(2), (std::vector<int>{15, 25, 0, 0}));
  EXPECT_EQ(box(3), (std::vector<int>{10, 20, 50, 50}));
  EXPECT_EQ(tree.nodes()[3].parent, 1);
}

TEST(TooltipFormat, ReplacesNumberedArgumentsTruncatedTowardsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* format;
    std::vector<double> args;
    const char* expected;
  };
  const Case cases[] = {
      {"Left Prop RPM Indicator (%1!d! RPM)", {1850.9}, "Left Prop RPM Indicator (1850 RPM)"},
      {"%1!d!", {-2.99}, "-2"},
      {"%1!d!", {-0.5}, "0"},
      {"%2!d! before %1!d!", {1, 2}, "2 before 1"},
      {"%1!d!%1!d!", {7}, "77"},
      {"%3!d!", {1}, "0"},  // no such argument
      {"%1!d!", {nan}, "0"},
      {"%1!d!", {1e300}, "9223372036854775807"},
      {"100% sure %1!x! %1!d", {5}, "100% sure %1!x! %1!d"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_tooltip(c.format, c.args), c.expected) << c.format;
  }
  EXPECT_EQ(format_tooltip(nullptr, {}), "");
}

}  // namespace
