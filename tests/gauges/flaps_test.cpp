// Flap switch and flap position indicator: lever images at the handle's
// detents, the lever blink on changes of token 892, the flap events, and the
// indicator's strip with its display windows and the annunciator's flap
// command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;

constexpr uint32_t kHandle = 328;
constexpr uint32_t kFlaps = 329;
constexpr uint32_t kBlinkSource = 892;

bool hidden(const PlacedGauge& gauge, uint32_t index) {
  return (gauge.elements[index].element->draw_flags & panel::kDrawHidden) != 0;
}

class FlapSwitchTest : public ::testing::Test {
 protected:
  FlapSwitchTest() : host_(paneltest::real_modules()), gauge_(host_.place("Vintra Flapswitch")) {}

  // The lever images shown, as a string of the shown element indices
  // ("3" = UP, "2" = 1, "1" = 2); "" when none is shown.
  std::string levers() const {
    std::string shown;
    for (uint32_t i = 1; i <= 3; ++i) {
      if (!hidden(gauge_, i)) shown += std::to_string(i);
    }
    return shown;
  }

  // The lever images after each of `ticks` ticks.
  std::vector<std::string> run(int ticks) {
    std::vector<std::string> out;
    for (int i = 0; i < ticks; ++i) {
      host_.tick();
      out.push_back(levers());
    }
    return out;
  }

  Host host_;
  PlacedGauge& gauge_;
};

TEST_F(FlapSwitchTest, LeverFollowsTheHandleDetentsWithStrictMiddleBounds) {
  EXPECT_EQ(levers(), "3");  // the upper lever before the first tick
  struct Step {
    double handle;
    const char* levers;
  };
  // In sequence: between the detents the image of the last detent stays.
  const Step steps[] = {
      {8191, "2"},  {1, "2"},    {0, "3"},     {8186, "3"},  {8187, "2"}, {0, "3"},
      {8195, "2"},  {8196, "2"}, {16382, "2"}, {16383, "1"}, {8186, "1"}, {0, "3"},
      {16384, "1"}, {8196, "1"}, {8187, "2"},  {4000, "2"},  {0, "3"},    {16382, "3"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.handle);
    host_.sim().set_float(kHandle, step.handle);
    host_.tick();
    EXPECT_EQ(levers(), step.levers);
  }
}

TEST_F(FlapSwitchTest, AChangeOfToken892BlinksTheLeverOutForThreeTicks) {
  for (double detent : {8191.0, 16383.0}) {
    SCOPED_TRACE(detent);
    const std::string lever = detent == 8191 ? "2" : "1";
    host_.sim().set_float(kBlinkSource, 0);
    host_.sim().set_float(kHandle, detent);
    EXPECT_EQ(run(2), (std::vector<std::string>{lever, lever}));  // arrival shows it at once
    host_.sim().set_float(kBlinkSource, 1);
    EXPECT_EQ(run(5), (std::vector<std::string>{"", "", "", lever, lever}));
    // A change back during the blink is taken up when the blink ends: the
    // counter (now 1 + 2) runs on to 5, 7, then takes the new value.
    host_.sim().set_float(kBlinkSource, 0);
    EXPECT_EQ(run(1), std::vector<std::string>{""});
    host_.sim().set_float(kBlinkSource, 1);
    EXPECT_EQ(run(4), (std::vector<std::string>{"", "", lever, lever}));
    host_.sim().set_float(kHandle, 0);
    host_.tick();
  }
}

TEST_F(FlapSwitchTest, BlinkWaitsWhileBetweenDetentsAndRestartsAfterFullUp) {
  host_.sim().set_float(kHandle, 8191);
  host_.tick();
  host_.sim().set_float(kBlinkSource, 1);
  host_.sim().set_float(kHandle, 5000);  // between detents: no blink step
  EXPECT_EQ(run(3), (std::vector<std::string>{"2", "2", "2"}));
  host_.sim().set_float(kHandle, 8191);  // the stored 0 now differs from 1
  EXPECT_EQ(run(4), (std::vector<std::string>{"", "", "", "2"}));

  // Fully up resets the blink, so a change made while up does not blink the
  // lever at the next arrival.
  host_.sim().set_float(kHandle, 0);
  host_.tick();
  host_.sim().set_float(kBlinkSource, 0);
  host_.sim().set_float(kHandle, 8191);
  EXPECT_EQ(run(2), (std::vector<std::string>{"2", "2"}));
}

TEST_F(FlapSwitchTest, HalvesSendTheFlapEventsAndTheModelMovesTheHandle) {
  EXPECT_EQ(host_.help_ids(gauge_), std::vector<uint32_t>{0xab25});
  struct Click {
    int y;
    std::vector<Key> keys;
    double handle;
  };
  const Click clicks[] = {
      {50, {{65759, 0}}, 0},       // UP half, already up
      {150, {{65758, 0}}, 8192},   // lower half: to 1
      {113, {}, 8192},             // the gap between the halves
      {226, {{65758, 0}}, 16383},  // to 2
      {200, {{65758, 0}}, 16383},  // stays at 2
      {0, {{65759, 0}}, 8191},     // back to 1
      {112, {{65759, 0}}, 0},      // and up
  };
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.y);
    const std::size_t from = host_.sim().keys().size();
    host_.click(gauge_, 90, click.y);
    EXPECT_EQ(paneltest::keys_since(host_, from), click.keys);
    EXPECT_EQ(host_.sim().number(kHandle), click.handle);
  }
  host_.tick();
  EXPECT_EQ(levers(), "3");
  EXPECT_TRUE(host_.sounds().empty());
}

class FlapIndicatorTest : public ::testing::Test {
 protected:
  FlapIndicatorTest()
      : host_(paneltest::real_modules()), gauge_(host_.place("Vintra Flap Position Indicator")) {}

  bool pointer_hidden() const { return hidden(gauge_, 1); }

  Host host_;
  PlacedGauge& gauge_;
};

TEST_F(FlapIndicatorTest, PointerShowsOnlyInTheDisplayWindowsFromTheNextTick) {
  EXPECT_TRUE(pointer_hidden());
  EXPECT_EQ(host_.help_ids(gauge_), std::vector<uint32_t>{0x3010});
  struct Window {
    double flaps;
    bool shown;
  };
  const Window cases[] = {
      {0, true},     {790, true},   {791, false},   {8935, false},  {8936, true},
      {9525, true},  {10114, true}, {10115, false}, {12000, false}, {15594, false},
      {15595, true}, {16384, true}, {-5, true},
  };
  for (const Window& c : cases) {
    SCOPED_TRACE(c.flaps);
    host_.sim().set_float(kFlaps, c.flaps);
    const bool before = pointer_hidden();
    host_.tick();
    // The service callback acts on the window test of the tick before.
    EXPECT_EQ(pointer_hidden(), before);
    EXPECT_EQ(gauge_.elements[1].value_y, 16384 - c.flaps);
    EXPECT_EQ(gauge_.elements[1].value, 0);
    host_.tick();
    EXPECT_EQ(pointer_hidden(), !c.shown);
  }
}

// The flap switch with the aircraft model: the handle moves a detent at the
// click, the flaps follow over the next ticks, and the indicator shows 1 once
// they have arrived.
TEST(FlapsWithModel, FlapsFollowTheHandleAndTheIndicatorShowsThemAtRest) {
  Host host(paneltest::real_modules());
  PlacedGauge& lever = host.place("Vintra Flapswitch");
  PlacedGauge& indicator = host.place("Vintra Flap Position Indicator");
  host.tick(2);
  EXPECT_FALSE(hidden(indicator, 1));  // UP

  host.click(lever, 90, 150);
  host.tick(8);
  EXPECT_FALSE(hidden(lever, 2));
  EXPECT_EQ(host.sim().number(kFlaps), 8 * 128.0);
  EXPECT_TRUE(hidden(indicator, 1));  // in transit, past the UP window
  host.tick(80);
  EXPECT_EQ(host.sim().number(kFlaps), 9525);
  EXPECT_FALSE(hidden(indicator, 1));
  EXPECT_EQ(indicator.elements[1].value_y, 16384 - 9525);

  // Model off: the flaps stay where the simulator put them.
  host.set_model_enabled(false);
  host.sim().set_float(kFlaps, 3000);
  host.tick(5);
  EXPECT_EQ(host.sim().number(kFlaps), 3000);
}

// Any flap command the annunciator derives (a change of token 868 with the
// flaps out) hides the pointer from the next tick, wherever the flaps stand,
// and it stays hidden until the module is loaded again. The annunciator is
// placed first, so the indicator sees the command in the tick it is derived.
TEST(FlapsWithAnnunciator, AFlapCommandHidesThePointerUntilTheModuleIsReloaded) {
  struct Case {
    double flaps;    // in a display window when the command is derived
    uint32_t drive;  // the annunciator's flap event for the command it chose
  };
  for (const Case& c : {Case{790, 65595}, Case{10000, 65597}, Case{15600, 65599}}) {
    SCOPED_TRACE(c.flaps);
    Host host(paneltest::real_modules());
    host.set_model_enabled(false);
    host.sim().set_float(kFlaps, c.flaps);
    const auto place = [&] {
      host.place("Vintra annunciator");
      return &host.place("Vintra Flap Position Indicator");
    };
    PlacedGauge* indicator = place();
    host.tick(92);  // past the annunciator's start-up hold
    ASSERT_FALSE(hidden(*indicator, 1));

    host.sim().set_float(868, 0.5);  // a change, not the door warning
    host.tick();
    EXPECT_FALSE(hidden(*indicator, 1));
    std::size_t from = host.sim().keys().size();
    host.tick();
    EXPECT_TRUE(hidden(*indicator, 1));
    EXPECT_EQ(paneltest::keys_since(host, from, 65595, 65599), (std::vector<Key>{{c.drive, 0}}));
    host.sim().set_float(868, 0);
    for (double flaps : {0.0, 790.0, 9525.0, 16384.0, 15595.0}) {
      SCOPED_TRACE(flaps);
      host.sim().set_float(kFlaps, flaps);
      host.tick(2);
      EXPECT_TRUE(hidden(*indicator, 1));
    }

    host.unload();
    indicator = place();
    host.tick(2);
    EXPECT_FALSE(hidden(*indicator, 1));
    host.tick(100);  // the annunciator evaluating again, with no change of token 868
    EXPECT_FALSE(hidden(*indicator, 1));
  }
}

}  // namespace
