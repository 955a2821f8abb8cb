// Wiper module: the arm and blade through run, stop and park strokes, the
// switch's clicks and pictures, and the speed knob, through the real module.
// Reference values of the stroke were worked out apart from the module, with
// π taken as 3.14159265359.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/element_ids.h"
#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;

constexpr double kPi = 3.14159265359;
// The blade's values with φ at its exact rest and far-end angles.
const double kBladeRestX = std::cos(-0.36902362823) / 0.93268;
const double kBladeFarX = std::cos(-2.77178625722) / 0.93268;
const double kBladeRestY = std::sqrt(126736 - (332 * kBladeRestX) * (332 * kBladeRestX));
const double kBladeFarY = std::sqrt(126736 - (332 * kBladeFarX) * (332 * kBladeFarX));

constexpr double kTolerance = 1e-9;

// Switch areas, in pixels of the switch face.
constexpr int32_t kRunY = 10;
constexpr int32_t kStopY = 50;
constexpr int32_t kParkY = 90;
constexpr int32_t kSwitchX = 30;
// The knob's area starts 6 pixels in from the face's left edge.
constexpr int32_t kKnobAreaX = 6;

struct Pose {
  double arm;      // cos θ
  double blade_x;  // the blade slider's horizontal value
  double blade_y;
};

class WiperTest : public ::testing::Test {
 protected:
  WiperTest() : host_(paneltest::real_modules()) {
    host_.place("Vintra wiper");
    host_.place("Vintra wiper switch");
    host_.place("Vintra wiper speed knob");
  }

  PlacedGauge& wiper() { return *host_.find_gauge("Vintra wiper"); }
  PlacedGauge& wiper_switch() { return *host_.find_gauge("Vintra wiper switch"); }
  PlacedGauge& knob() { return *host_.find_gauge("Vintra wiper speed knob"); }

  bool click_switch(int32_t y) { return host_.click(wiper_switch(), kSwitchX, y); }
  void run() { click_switch(kRunY); }
  void stop() { click_switch(kStopY); }
  void park() { click_switch(kParkY); }
  // Drags the knob far below the right half of its area: the fastest stroke.
  void fastest() { host_.drag(knob(), 80, 50, 80, 300, 1); }

  Pose pose() {
    const ElementState& blade = wiper().elements[2];
    return {wiper().elements[1].value, blade.value, blade.value_y};
  }
  Pose tick() {
    host_.tick();
    return pose();
  }
  double knob_pointer() { return knob().elements[1].value; }
  bool hidden(uint32_t index) {
    return (wiper_switch().elements[index].element->draw_flags & panel::kDrawHidden) != 0;
  }

  Host host_;
};

void expect_pose(const Pose& actual, const Pose& expected, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_NEAR(actual.arm, expected.arm, kTolerance);
  EXPECT_NEAR(actual.blade_x, expected.blade_x, kTolerance);
  EXPECT_NEAR(actual.blade_y, expected.blade_y, 1e-7);
}

void expect_exact_pose(const Pose& actual, const Pose& expected, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(actual.arm, expected.arm);
  EXPECT_EQ(actual.blade_x, expected.blade_x);
  EXPECT_EQ(actual.blade_y, expected.blade_y);
}

const Pose kFarEnd{std::cos(kPi), kBladeFarX, kBladeFarY};
const Pose kRest{1.0, kBladeRestX, kBladeRestY};

struct Stroke {
  const char* name;
  bool fastest;
  int far_tick;  // the tick in which θ reaches π and the stroke turns
  int home_tick;
  std::vector<std::pair<int, Pose>> poses;  // tick after the run click → pose
};

// At 25 ticks a stroke takes 26 ticks each way: after 25 steps of π/25 the
// accumulated θ is still just short of π. At 10 the tenth step reaches it.
TEST_F(WiperTest, RunsFullStrokesOutAndBack) {
  const Stroke strokes[] = {
      {"speed 25",
       false,
       26,
       52,
       {{1, {0.99211470131447677, 0.99629498259023586, 131.63301491694421}},
        {12, {0.062790519529214689, 0.082349698194767576, 354.9486145104525}},
        {13, {-0.062790519529420219, -0.079106047496864229, 355.0299197499902}},
        {25, {-1, -0.99882203783871515, 129.50492830883229}},
        {27, {-0.99211470131450274, -0.99598455465096436, 131.89169673040101}},
        {51, {1, 0.99912683325061891, 129.24551762659507}},
        {53, {0.99211470131447677, 0.99629498259023586, 131.63301491694421}}}},
      {"speed 10",
       true,
       10,
       20,
       {{1, {0.9510565162951472, 0.97547859741592013, 147.82224648381552}},
        {5, {-1.0341155355510722e-13, -0.0028308837592208392, 355.99875937364072}},
        {9, {-0.95105651629521115, -0.97781477152632035, 146.11104926528074}},
        {11, {-0.95105651629521104, -0.9751299803925576, 148.07555695703863}},
        {19, {0.95105651629514731, 0.97815875315117984, 145.85704618332349}},
        {21, {0.9510565162951472, 0.97547859741592013, 147.82224648381552}}}},
  };
  for (const Stroke& stroke : strokes) {
    SCOPED_TRACE(stroke.name);
    host_.unload();
    host_.place("Vintra wiper");
    host_.place("Vintra wiper switch");
    host_.place("Vintra wiper speed knob");
    if (stroke.fastest) fastest();
    expect_exact_pose(tick(), kRest, "at rest before the run click");
    run();
    std::vector<Pose> seen(1);
    for (int n = 1; n <= stroke.home_tick + 1; ++n) seen.push_back(tick());
    for (const auto& [n, expected] : stroke.poses) {
      expect_pose(seen[n], expected, "tick " + std::to_string(n));
    }
    // The far end and home are set exactly, not accumulated.
    expect_exact_pose(seen[stroke.far_tick], kFarEnd, "far end");
    EXPECT_NE(seen[stroke.far_tick - 1].blade_x, kBladeFarX);
    expect_exact_pose(seen[stroke.home_tick], kRest, "home");
    EXPECT_NE(seen[stroke.home_tick - 1].blade_x, kBladeRestX);
    // The blade rises to its top at mid stroke and is lowest at rest.
    for (int n = 1; n <= stroke.home_tick; ++n) {
      EXPECT_LE(seen[n].blade_y, 356.0);
      EXPECT_GE(seen[n].blade_y, kBladeRestY);
    }
  }
}

TEST_F(WiperTest, BladeValuesAtRestAndMidStroke) {
  const Pose rest = tick();
  EXPECT_NEAR(rest.blade_x, 1.0, 1e-7);
  EXPECT_NEAR(rest.blade_y, 128.499, 1e-3);
  EXPECT_EQ(rest.arm, 1.0);
  fastest();
  run();
  host_.tick(4);
  const Pose mid = tick();  // θ = π/2 after five steps of π/10
  EXPECT_NEAR(mid.arm, 0.0, 1e-12);
  EXPECT_NEAR(mid.blade_x, 0.0, 0.003);
  EXPECT_NEAR(mid.blade_y, 356.0, 0.002);
}

// Stop half way freezes the stroke; park carries it on to the far end, back
// home, and clears itself in the tick after θ has come to 0 or below.
TEST_F(WiperTest, StopFreezesAndParkFinishesTheStroke) {
  run();
  host_.tick(12);
  const Pose half = pose();
  expect_pose(half, {0.062790519529214689, 0.082349698194767576, 354.9486145104525}, "half");
  stop();
  for (int n = 0; n < 30; ++n) expect_exact_pose(tick(), half, "stopped");

  park();
  host_.tick(13);
  expect_pose(pose(), {-1, -0.99882203783871515, 129.50492830883229}, "one step short of π");
  // The park's end test is θ beyond π; the 26th step gets there.
  expect_exact_pose(tick(), kFarEnd, "far end");
  // Back home: 26 return steps take θ to just below 0 without resetting it.
  Pose last{};
  for (int n = 1; n <= 26; ++n) last = tick();
  expect_pose(last, {0.992114701314477, 0.9954005887367624, 132.376732363716}, "a step below 0");
  EXPECT_LT(last.arm, 1.0);
  // The tick after, park sets the wiper at rest and clears itself.
  expect_exact_pose(tick(), kRest, "parked");
  for (int n = 0; n < 30; ++n) expect_exact_pose(tick(), kRest, "stays parked");
  EXPECT_FALSE(hidden(1));  // the switch still shows PARK
}

// After a park that finished a stroke the direction is still "return": the
// first run tick makes a return step that ends at once, then the wiper sets
// out.
TEST_F(WiperTest, RunAfterAFinishedParkSpendsOneTickOnTheReturnStep) {
  fastest();
  run();
  host_.tick(3);
  stop();
  park();
  host_.tick(7 + 10 + 1);  // on to the far end, back home, cleared
  expect_exact_pose(pose(), kRest, "parked");
  run();
  expect_exact_pose(tick(), kRest, "the return step that ends at once");
  expect_pose(tick(), {0.9510565162951472, 0.97547859741592013, 147.82224648381552}, "setting out");
}

TEST_F(WiperTest, ParkFromRestOnlyClicks) {
  const std::size_t before = host_.sounds().size();
  park();
  ASSERT_EQ(host_.sounds().size(), before + 1);
  EXPECT_EQ(host_.sounds().back().name, "sound\\Click4.wav");
  EXPECT_TRUE(host_.sounds().back().found.has_value());
  for (int n = 0; n < 40; ++n) expect_exact_pose(tick(), kRest, "at rest");
  EXPECT_FALSE(hidden(1));
  EXPECT_TRUE(hidden(2));
  // Running wins over any park request.
  run();
  expect_pose(tick(), {0.99211470131447677, 0.99629498259023586, 131.63301491694421}, "runs");
}

TEST_F(WiperTest, SwitchClicksAndLeverPictures) {
  struct Click {
    int32_t y;
    bool sound;
    bool down_hidden;  // element 1, lever down (PARK)
    bool up_hidden;    // element 2, lever up (ON)
  };
  const Click clicks[] = {
      {kStopY, false, true, true},  // already at OFF: nothing
      {kRunY, true, true, false},   {kRunY, false, true, false}, {kParkY, true, false, true},
      {kParkY, false, false, true}, {kStopY, true, true, true},  {kStopY, false, true, true},
      {kParkY, true, false, true},  {kRunY, true, true, false},
  };
  host_.tick();
  EXPECT_TRUE(hidden(1) && hidden(2));
  for (const Click& c : clicks) {
    SCOPED_TRACE("click at y " + std::to_string(c.y));
    const std::size_t before = host_.sounds().size();
    EXPECT_TRUE(click_switch(c.y));
    EXPECT_EQ(host_.sounds().size(), before + (c.sound ? 1 : 0));
    host_.tick();
    EXPECT_EQ(hidden(1), c.down_hidden);
    EXPECT_EQ(hidden(2), c.up_hidden);
  }
  // The gaps between the areas and the wiper itself take no clicks.
  EXPECT_FALSE(click_switch(33));
  EXPECT_FALSE(click_switch(74));
  EXPECT_FALSE(host_.click(wiper(), 300, 200));
  EXPECT_TRUE(host_.sim().keys().empty());
}

TEST_F(WiperTest, ClickingTheSelectedPositionLeavesTheStrokeAlone) {
  run();
  host_.tick(5);
  const std::size_t sounds = host_.sounds().size();
  run();
  EXPECT_EQ(host_.sounds().size(), sounds);
  host_.tick(7);
  // Still one stroke: tick 12 of it.
  expect_pose(pose(), {0.062790519529214689, 0.082349698194767576, 354.9486145104525}, "tick 12");
}

// Speed from the pointer: 10 plus 15 times its angle from the middle of the
// area's bottom edge over π; below the area the nearer end; beside or above
// it no change. Positions are relative to the area (87 × 93).
TEST_F(WiperTest, KnobSetsTheSpeedFromThePointer) {
  struct Case {
    int32_t x, y;
    std::optional<double> speed;  // none: the speed set by the press stays
  };
  const Case cases[] = {
      {86, 92, 10.052546189892764},
      {0, 92, 24.94866167430007},
      {43, 0, 17.55487859813079},
      {44, 0, 17.44512140186921},
      {87, 0, 13.749999999999753},
      {0, 0, 21.25000000000025},
      {65, 46, 13.803128166576133},
      {20, 46, 21.40909603608327},
      {87, 93, 10.0},
      {0, 93, 25.0},
      {50, 94, 10.0},
      {43, 94, 25.0},
      {300, 500, 10.0},
      {-40, 500, 25.0},
      {44, -1, std::nullopt},
      {-1, 50, std::nullopt},
      {88, 50, std::nullopt},
      {200, -200, std::nullopt},
  };
  // The press at the top of the right half sets 17.445 first.
  constexpr double kPressSpeed = 17.44512140186921;
  for (const Case& c : cases) {
    SCOPED_TRACE("pointer at " + std::to_string(c.x) + ", " + std::to_string(c.y));
    ASSERT_TRUE(host_.drag(knob(), kKnobAreaX + 44, 0, kKnobAreaX + c.x, c.y, 1));
    host_.tick();
    const double speed = c.speed.value_or(kPressSpeed);
    EXPECT_NEAR(knob_pointer(), (25 - speed) * 100 / 15, 1e-9);
  }
}

TEST_F(WiperTest, KnobPointerStartsAtTheSlowestSpeed) {
  host_.tick();
  EXPECT_EQ(knob_pointer(), 0.0);
  EXPECT_TRUE(host_.click(knob(), kKnobAreaX + 43, 0));  // just left of the top
  host_.tick();
  EXPECT_NEAR(knob_pointer(), 49.63414267912806, 1e-9);
  // The face outside the area takes no clicks.
  EXPECT_FALSE(host_.click(knob(), 3, 50));
  EXPECT_FALSE(host_.click(knob(), 50, 120));
}

// The knob's speed sets the stroke: at 17.5 ticks it takes 18 ticks out.
TEST_F(WiperTest, StrokeFollowsTheKnob) {
  host_.drag(knob(), 80, 50, kKnobAreaX + 44, 0, 1);
  run();
  const double speed = 17.44512140186921;
  const double step = kPi / speed;
  double theta = 0;
  int ticks = 0;
  for (; theta < kPi; ++ticks) theta += step;
  host_.tick(ticks - 1);
  EXPECT_NE(pose().blade_x, kBladeFarX);
  expect_exact_pose(tick(), kFarEnd, "far end");
}

// The wiper and standby modules beside the main module in one panel: each
// runs on its own state, the wiper's gauge-table routines act on its own first
// gauge, and a reload starts each module afresh.
TEST(WiperBesideOtherModules, RunsAndReloadsWithoutSharingState) {
  Host host(paneltest::real_modules());
  const char* const kPanel[] = {"Vintra L-RPM", "Vintra wiper", "Vintra wiper switch",
                                "Vintra wiper speed knob", "QMRT_KX4_STBY_AI"};
  for (const char* name : kPanel) host.place(name);
  ASSERT_EQ(host.modules().size(), 3u);
  host.sim().set_float(700, 1850);
  host.sim().set_float(78, 60);
  host.sim().set_float(80, -30);
  host.sim().set_float(136, 100);
  PlacedGauge& wiper = *host.find_gauge("Vintra wiper");
  PlacedGauge& wiper_switch = *host.find_gauge("Vintra wiper switch");
  ASSERT_TRUE(host.click(wiper_switch, kSwitchX, kRunY));
  host.tick(12);
  // Tick 12 of the stroke, whatever the other modules read.
  EXPECT_NEAR(wiper.elements[2].value, 0.082349698194767576, kTolerance);
  EXPECT_EQ(host.find_gauge("Vintra L-RPM")->elements[2].value, 1850);
  const PlacedGauge& stby = *host.find_gauge("QMRT_KX4_STBY_AI");
  EXPECT_EQ(stby.elements[el::stby_ai::sphere].value_y, 43);
  EXPECT_EQ(stby.elements[el::stby_ai::bank_pointer].value, 60);
  EXPECT_EQ(stby.elements[el::stby_ai::off_flag].value, 1.0);

  host.call_module([&] { wiper_switch.header->update(); });
  EXPECT_EQ(host.list_op(ListOp::Update).last, panel::background_of(wiper.header));
  EXPECT_TRUE(host.sim().keys().empty());
  ASSERT_EQ(host.sounds().size(), 1u);
  EXPECT_EQ(host.gauge_name(host.sounds()[0].gauge), "Vintra wiper switch");
  EXPECT_TRUE(host.diagnostics().empty());

  host.unload();
  for (const char* module : {"Vintra_V2", "Vintra.wiper", "QMRT_KX4_STBY_AI"}) {
    EXPECT_FALSE(LoadedModule::is_mapped(host.module_path(module))) << module;
  }
  for (const char* name : kPanel) host.place(name);
  host.tick();
  PlacedGauge& reloaded = *host.find_gauge("Vintra wiper");
  EXPECT_EQ(reloaded.elements[1].value, 1.0);
  EXPECT_EQ(reloaded.elements[2].value, kBladeRestX);
  EXPECT_EQ(host.find_gauge("Vintra wiper speed knob")->elements[1].value, 0.0);
  // The switch is back at OFF: clicking OFF does nothing.
  host.click(*host.find_gauge("Vintra wiper switch"), kSwitchX, kStopY);
  EXPECT_EQ(host.sounds().size(), 1u);
  EXPECT_EQ(host.find_gauge("QMRT_KX4_STBY_AI")->elements[3].value, 1.0);
}

}  // namespace
