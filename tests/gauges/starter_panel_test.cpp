// Starter panel: guards, the three-position start switches and their key
// events, through the real module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;

constexpr const char* kStarter = "Vintra Starter Panel";

struct Point {
  int32_t x, y;
};

struct Side {
  const char* name;
  Point guard, start, off, manual;
  uint32_t start_picture, manual_picture, guard_picture;
  uint32_t start_event, manual_event;
  uint32_t ign_start_cover;  // the annunciator's IGN START lens cover of this side
};

void PrintTo(const Side& side, std::ostream* out) { *out << side.name; }

const Side kLeft{"LH", {10, 60}, {50, 20}, {50, 70}, {50, 100}, 5, 4, 6, 65932, 65930, 8};
const Side kRight{"RH", {220, 60}, {150, 20}, {150, 70}, {150, 100}, 2, 1, 3, 65938, 65936, 7};

class StarterPanelTest : public ::testing::TestWithParam<Side> {
 protected:
  StarterPanelTest() : host_(paneltest::real_modules()) { host_.place(kStarter); }

  const Side& side() const { return GetParam(); }
  PlacedGauge& gauge() { return *host_.find_gauge(kStarter); }
  bool shown(uint32_t index) {
    return (gauge().elements.at(index).element->draw_flags & panel::kDrawHidden) == 0;
  }
  // Clicks and returns the sounds it played and the keys it sent.
  std::pair<std::vector<std::string>, std::vector<Key>> click(Point p) {
    const std::size_t sounds = host_.sounds().size();
    const std::size_t keys = host_.sim().keys().size();
    EXPECT_TRUE(host_.click(gauge(), p.x, p.y));
    std::vector<std::string> names;
    for (std::size_t i = sounds; i < host_.sounds().size(); ++i) {
      names.emplace_back(host_.sounds()[i].name);
    }
    return {names, paneltest::keys_since(host_, keys)};
  }
  std::vector<Key> tick_keys(int ticks) {
    const std::size_t from = host_.sim().keys().size();
    host_.tick(ticks);
    return paneltest::keys_since(host_, from);
  }

  Host host_;
};

using Sounds = std::vector<std::string>;
const Sounds kNoSound;
const Sounds kGuardSound{"sound\\Click3.wav"};
const Sounds kSwitchSound{"sound\\Click4.wav"};

TEST_P(StarterPanelTest, FirstUpdateHidesBothLeverPicturesOfEachSide) {
  EXPECT_TRUE(shown(2));
  EXPECT_TRUE(shown(5));
  host_.tick();
  for (uint32_t lever : {1u, 2u, 4u, 5u}) EXPECT_FALSE(shown(lever)) << lever;
  for (uint32_t guard : {3u, 6u}) EXPECT_TRUE(shown(guard)) << guard;
  EXPECT_TRUE(host_.sim().keys().empty());
  EXPECT_EQ(host_.help_ids(gauge()), (std::vector<uint32_t>{0xab63, 0xab64}));
}

TEST_P(StarterPanelTest, GuardMustBeOpenToMoveTheSwitchAndClosesOnlyOverOff) {
  host_.sim().set_float(769, 1);
  // Closed guard: the switch areas do nothing.
  for (Point p : {side().start, side().off, side().manual}) {
    EXPECT_EQ(click(p), std::make_pair(kNoSound, std::vector<Key>{}));
  }
  EXPECT_TRUE(tick_keys(1).empty());
  EXPECT_FALSE(shown(side().start_picture));

  EXPECT_EQ(click(side().guard).first, kGuardSound);
  host_.tick();
  EXPECT_FALSE(shown(side().guard_picture));

  EXPECT_EQ(click(side().start), std::make_pair(kSwitchSound, std::vector<Key>{}));
  EXPECT_EQ(click(side().start).first, kNoSound);  // already at START
  EXPECT_EQ(click(side().guard).first, kNoSound);  // does not close over START
  host_.tick();
  EXPECT_FALSE(shown(side().guard_picture));
  EXPECT_TRUE(shown(side().start_picture));

  EXPECT_EQ(click(side().manual).first, kSwitchSound);  // START straight to MAN. IGNITION
  EXPECT_EQ(click(side().guard).first, kNoSound);
  host_.tick();
  EXPECT_TRUE(shown(side().manual_picture));
  EXPECT_FALSE(shown(side().start_picture));

  EXPECT_EQ(click(side().off),
            std::make_pair(kSwitchSound, std::vector<Key>{{side().start_event, 0}}));
  EXPECT_EQ(click(side().off).first, kNoSound);  // already at OFF: no second release
  EXPECT_EQ(click(side().guard).first, kGuardSound);
  host_.tick();
  EXPECT_TRUE(shown(side().guard_picture));
  EXPECT_FALSE(shown(side().manual_picture));
  EXPECT_FALSE(shown(side().start_picture));
}

// START and MAN. IGNITION send their event on every update, but only while
// panel power reads exactly 1.0; the levers move and the release event goes
// out regardless.
TEST_P(StarterPanelTest, PositionEventsRepeatOnlyWithPowerExactlyOne) {
  const Key start{side().start_event, 1};
  const Key manual{side().manual_event, 0};
  for (double power : {1.0, 0.0, 0.999999, 2.0, -1.0}) {
    SCOPED_TRACE(power);
    const bool powered = power == 1.0;
    host_.unload();
    host_.place(kStarter);
    host_.sim().set_float(769, power);
    click(side().guard);
    click(side().start);
    EXPECT_EQ(tick_keys(3), (powered ? std::vector<Key>{start, start, start} : std::vector<Key>{}));
    EXPECT_TRUE(shown(side().start_picture));
    click(side().manual);
    EXPECT_EQ(tick_keys(2), (powered ? std::vector<Key>{manual, manual} : std::vector<Key>{}));
    EXPECT_TRUE(shown(side().manual_picture));
    EXPECT_EQ(click(side().off).second, (std::vector<Key>{{side().start_event, 0}}));
    EXPECT_TRUE(tick_keys(3).empty());
  }
}

TEST_P(StarterPanelTest, OnlyItsOwnSideMoves) {
  host_.sim().set_float(769, 1);
  click(side().guard);
  click(side().start);
  const Side& other = side().start_event == kLeft.start_event ? kRight : kLeft;
  EXPECT_EQ(tick_keys(1), (std::vector<Key>{{side().start_event, 1}}));
  EXPECT_TRUE(shown(other.guard_picture));
  EXPECT_FALSE(shown(other.start_picture));
  EXPECT_FALSE(shown(other.manual_picture));
}

// Manual ignition, seen on the annunciator's IGN START light: set by the
// move to MAN. IGNITION, kept through a move straight to START, cleared at
// OFF.
TEST_P(StarterPanelTest, ManualIgnitionSurvivesAMoveToStartUntilOff) {
  constexpr const char* kAnnunciator = "Vintra annunciator";
  host_.place(kAnnunciator);
  host_.tick(91);  // the annunciator's start-up hold
  auto ign_start_lit = [&] {
    return (host_.find_gauge(kAnnunciator)
                ->elements.at(side().ign_start_cover)
                .element->draw_flags &
            panel::kDrawHidden) != 0;
  };
  ASSERT_FALSE(ign_start_lit());
  click(side().guard);
  click(side().manual);
  host_.tick(2);
  EXPECT_TRUE(ign_start_lit());
  click(side().start);
  host_.tick(5);
  EXPECT_TRUE(ign_start_lit());
  EXPECT_TRUE(shown(side().start_picture));
  click(side().off);
  host_.tick(2);
  EXPECT_FALSE(ign_start_lit());
  // START alone does not light it (the simulator's ignition token reads 0).
  click(side().start);
  host_.tick(5);
  EXPECT_FALSE(ign_start_lit());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, StarterPanelTest, ::testing::Values(kLeft, kRight),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
