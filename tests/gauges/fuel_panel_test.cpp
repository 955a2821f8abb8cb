// Fuel panels: tank selection with the crossfeed open and closed, the
// external-tank latch, the transfer test and its lockout, the lamp logic of
// the virtual-cockpit gauge, guards, click actions, through the real module.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;

constexpr const char* kPanel = "Vintra Fuel Panel";
constexpr const char* kPanelVc = "Vintra Fuel Panel_vc";
constexpr const char* kAnnunciator = "Vintra annunciator";
// The annunciator's EXT.TANK TRANS LH lens cover: hidden while the light is lit.
constexpr uint32_t kExtTankTransLhCover = 10;
// The annunciator lights nothing during its start-up hold after loading.
constexpr int kAnnunciatorHold = 91;

constexpr const char* kExt1 = "(A:FUEL TANK EXTERNAL1 LEVEL,percent)";
constexpr const char* kExt2 = "(A:FUEL TANK EXTERNAL2 LEVEL,percent)";

// Points of the 2D face inside each click area.
struct Point {
  int32_t x, y;
};
constexpr Point kLhGuard{150, 90};
constexpr Point kRhGuard{230, 90};
constexpr Point kLhCock{150, 30};
constexpr Point kRhCock{230, 30};
constexpr Point kLhPump1{100, 100};
constexpr Point kLhPump2{40, 100};
constexpr Point kRhPump1{300, 100};
constexpr Point kRhPump2{370, 100};
constexpr Point kLhTransfer{150, 240};
constexpr Point kLhTest{150, 290};
constexpr Point kLhLamp{100, 260};
constexpr Point kRhTransfer{230, 240};
constexpr Point kRhTest{230, 290};
constexpr Point kRhLamp{305, 265};
constexpr Point kCrossfeed{200, 190};

// Element indices.
constexpr uint32_t kRhCockOff = 1, kRhCockOn = 2, kRhCockGuard = 3;
constexpr uint32_t kLhCockOff = 4, kLhCockOn = 5, kLhCockGuard = 6;
constexpr uint32_t kRhLamp7 = 7, kRhLampPressed = 8;
constexpr uint32_t kRhTransferTest = 9, kRhTransferOff = 10, kRhTransferOn = 11;
constexpr uint32_t kLhLamp12 = 12, kLhLampPressed = 13;
constexpr uint32_t kLhTransferTest = 14, kLhTransferOff = 15, kLhTransferOn = 16;
constexpr uint32_t kRhPump2Off = 17, kRhPump2On = 18, kRhPump1Off = 19, kRhPump1On = 20;
constexpr uint32_t kLhPump1Off = 21, kLhPump1On = 22, kLhPump2Off = 23, kLhPump2On = 24;
constexpr uint32_t kCrossfeedKnob = 25, kCrossfeedOff = 26, kCrossfeedOn = 27;

class FuelPanelTest : public ::testing::Test {
 protected:
  FuelPanelTest() : host_(paneltest::real_modules()) {}

  PlacedGauge& gauge(const char* name = kPanel) { return *host_.find_gauge(name); }
  bool shown(uint32_t index, const char* name = kPanel) {
    return (gauge(name).elements.at(index).element->draw_flags & panel::kDrawHidden) == 0;
  }
  void click(Point p, const char* name = kPanel) {
    ASSERT_TRUE(host_.click(gauge(name), p.x, p.y));
  }

  std::size_t mark() { return host_.sim().keys().size(); }
  std::vector<Key> keys_since(std::size_t from) const { return paneltest::keys_since(host_, from); }
  // The key events of the next tick.
  std::vector<Key> tick_keys() {
    const std::size_t from = mark();
    host_.tick();
    return keys_since(from);
  }
  std::vector<std::string> sounds_since(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < host_.sounds().size(); ++i)
      out.emplace_back(host_.sounds()[i].name);
    return out;
  }
  std::size_t sound_mark() const { return host_.sounds().size(); }

  void calc(const char* expression, double value) { host_.sim().set_calculator(expression, value); }
  int32_t selector(uint32_t token) { return slot_int32(host_.sim().token(token)); }

  // A fresh module with the given gauges placed, in panel order, on a
  // simulator whose fuel tokens are back at 0 (the host keeps its state
  // across an unload) with the aircraft model on.
  void reload(std::initializer_list<const char*> gauges) {
    host_.unload();
    host_.set_model_enabled(true);
    for (uint32_t token : {307u, 906u, 308u}) host_.sim().set_int32(token, 0);
    for (uint32_t token : {1u, 131u, 166u, 291u, 297u, 891u, 892u, 895u, 896u}) {
      host_.sim().set_float(token, 0);
    }
    calc(kExt1, 0);
    calc(kExt2, 0);
    for (const char* name : gauges) host_.place(name);
  }

  // The panel state a case starts from, reached with clicks on the 2D gauge
  // and the aircraft model off, so that the selectors stay where the case
  // puts them.
  struct Setup {
    bool crossfeed = false;
    bool pump1_left = false, pump1_right = false;
    bool transfer_left = false, transfer_right = false;
    int32_t s1 = 0, s2 = 0;
    double ext1 = 0, ext2 = 0;
    double main1 = 0, main2 = 0;
    double engine1 = 1, engine2 = 1;
  };

  void prepare(const Setup& setup) {
    reload({kPanel});
    host_.set_model_enabled(false);
    calc(kExt1, setup.ext1);
    calc(kExt2, setup.ext2);
    host_.sim().set_float(131, 1);
    host_.sim().set_float(166, 1);
    host_.tick();  // both selectors at 0: nothing happens but the tank levels are read
    if (setup.crossfeed) click(kCrossfeed);
    if (setup.pump1_left) click(kLhPump1);
    if (setup.pump1_right) click(kRhPump1);
    if (setup.transfer_left) click(kLhTransfer);
    if (setup.transfer_right) click(kRhTransfer);
    host_.sim().set_int32(307, setup.s1);
    host_.sim().set_int32(906, setup.s2);
    host_.sim().set_float(291, setup.main1);
    host_.sim().set_float(297, setup.main2);
    host_.sim().set_float(131, setup.engine1);
    host_.sim().set_float(166, setup.engine2);
  }

  // Left engine feeding from external tank 1 through the panel, the aircraft
  // model moving the selector.
  void feed_from_external(int side, const char* panel_name) {
    const bool left = side == 0;
    host_.sim().set_float(left ? 131 : 166, 1);
    calc(left ? kExt1 : kExt2, 50);
    host_.tick();
    click(left ? kLhPump1 : kRhPump1, panel_name);
    host_.tick();
    click(left ? kLhTransfer : kRhTransfer, panel_name);
    host_.tick();
    ASSERT_EQ(selector(left ? 307 : 906), left ? 9 : 10);
  }

  Host host_;
};

// ---- Crossfeed open: selection by switch combination ------------------------------

using Targets = std::optional<std::pair<int32_t, int32_t>>;

// The tank codes each engine should get, worked out case by case from the
// rule table: E1 / E2 external tank holds fuel, M1 / M2 main tank above 40.
Targets expected_targets(bool pl, bool pr, bool tl, bool tr, bool e1, bool m1, bool e2, bool m2) {
  using P = std::pair<int32_t, int32_t>;
  if (!pl && !pr) return P{0, 0};
  if (pl && pr) {
    if (tl && tr) {
      if (e1 && e2) return P{9, 10};
      if (e1) return m2 ? P{9, 3} : P{9, 9};
      if (e2) return m1 ? P{2, 10} : P{10, 10};
      if (!m2) return P{2, 2};
      return m1 ? P{2, 3} : P{3, 3};
    }
    if (!tl && !tr) {
      if (!m1) return P{3, 3};
      return m2 ? P{2, 3} : P{2, 2};
    }
    if (tl) {
      if (e1) return m2 ? P{9, 3} : P{9, 9};
      if (!m2) return P{2, 2};
      return m1 ? P{2, 3} : P{3, 3};
    }
    if (e2) return m1 ? P{2, 10} : P{10, 10};
    if (!m2) return P{2, 2};
    return m1 ? P{2, 3} : P{3, 3};
  }
  if (pl && !tr) return tl && e1 ? P{9, 9} : P{2, 2};
  if (pr && !tl) return tr && e2 ? P{10, 10} : P{3, 3};
  return std::nullopt;  // one pump 1 on with the other side's transfer on
}

std::vector<Key> selection_keys(const Targets& targets, int32_t s1, int32_t s2) {
  std::vector<Key> keys;
  if (!targets) return keys;
  auto [t1, t2] = *targets;
  if (s1 != t1) keys.push_back(t1 == 0 ? Key{65955, 0} : Key{65962, t1});
  if (s2 != t2) keys.push_back(t2 == 0 ? Key{66516, 0} : Key{66523, t2});
  return keys;
}

TEST_F(FuelPanelTest, CrossfeedOpenSelectsTanksBySwitchCombinationAndTankCondition) {
  for (int switches = 0; switches < 16; ++switches) {
    const bool pl = switches & 1, pr = switches & 2, tl = switches & 4, tr = switches & 8;
    prepare({.crossfeed = true,
             .pump1_left = pl,
             .pump1_right = pr,
             .transfer_left = tl,
             .transfer_right = tr});
    for (int conditions = 0; conditions < 16; ++conditions) {
      const bool e1 = conditions & 1, m1 = conditions & 2, e2 = conditions & 4, m2 = conditions & 8;
      // Each condition at its boundary: 0.005 percent is empty, 40.0 is not above 40.
      calc(kExt1, e1 ? 0.0051 : 0.005);
      calc(kExt2, e2 ? 0.0051 : 0.005);
      host_.sim().set_float(291, m1 ? 40.0001 : 40.0);
      host_.sim().set_float(297, m2 ? 40.0001 : 40.0);
      const Targets targets = expected_targets(pl, pr, tl, tr, e1, m1, e2, m2);
      // Selectors away from the targets, already on them, and on one of them.
      std::vector<std::pair<int32_t, int32_t>> selectors = {{0, 0}, {5, 5}};
      if (targets) {
        selectors.push_back(*targets);
        selectors.push_back({targets->first, 5});
        selectors.push_back({5, targets->second});
      }
      for (auto [s1, s2] : selectors) {
        SCOPED_TRACE(testing::Message()
                     << "pumps " << pl << pr << " transfers " << tl << tr << " E1 M1 E2 M2 " << e1
                     << m1 << e2 << m2 << " selectors " << s1 << "," << s2);
        host_.sim().set_int32(307, s1);
        host_.sim().set_int32(906, s2);
        EXPECT_EQ(tick_keys(), selection_keys(targets, s1, s2));
      }
    }
  }
}

TEST_F(FuelPanelTest, ClosingTheCrossfeedPutsEachEngineBackOnItsOwnSide) {
  struct Case {
    const char* name;
    Setup setup;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"left pump 1 only", {.crossfeed = true, .pump1_left = true}, {{65957, 0}, {66516, 0}}},
      {"right pump 1 only", {.crossfeed = true, .pump1_right = true}, {{65955, 0}, {66519, 0}}},
      {"no pump 1", {.crossfeed = true}, {{65955, 0}, {66516, 0}}},
      {"left transfer with fuel",
       {.crossfeed = true,
        .pump1_left = true,
        .pump1_right = true,
        .transfer_left = true,
        .ext1 = 50},
       {{65962, 9}, {66519, 0}}},
      {"right transfer, external 2 empty",
       {.crossfeed = true,
        .pump1_left = true,
        .pump1_right = true,
        .transfer_right = true,
        .ext1 = 50,
        .ext2 = 0.005},
       {{65957, 0}, {66519, 0}}},
      {"right transfer with fuel",
       {.crossfeed = true,
        .pump1_left = true,
        .pump1_right = true,
        .transfer_right = true,
        .ext2 = 50},
       {{65957, 0}, {66523, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c.setup);
    host_.tick();
    ASSERT_TRUE(shown(kCrossfeedKnob));
    const std::size_t from = mark();
    const std::size_t sounds = sound_mark();
    click(kCrossfeed);
    EXPECT_EQ(keys_since(from), c.keys);
    EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\qmrt_rsw_cl1.wav"});
    host_.tick();
    EXPECT_FALSE(shown(kCrossfeedKnob));
    EXPECT_TRUE(shown(kCrossfeedOff));
    EXPECT_FALSE(shown(kCrossfeedOn));
  }
}

// ---- Crossfeed closed: each side follows its selector -----------------------------

TEST_F(FuelPanelTest, SelectorOnAllTanksOrAnUnknownCodeIsReplacedInTheSameUpdate) {
  struct Case {
    uint32_t token;
    int32_t code;
    double ext;
    Key key;
    int32_t after;
  };
  const Case cases[] = {
      {307, 1, 50, {65962, 9}, 9},   {307, 1, 0.005, {65957, 0}, 2}, {307, 7, 50, {65957, 0}, 2},
      {906, 1, 50, {66523, 10}, 10}, {906, 1, 0.005, {66519, 0}, 3}, {906, -1, 50, {66519, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.token << " = " << c.code << ", external " << c.ext);
    reload({kPanel});
    calc(c.token == 307 ? kExt1 : kExt2, c.ext);
    host_.tick();
    host_.sim().set_int32(c.token, c.code);
    EXPECT_EQ(tick_keys(), std::vector<Key>{c.key});
    EXPECT_EQ(selector(c.token), c.after);
  }
}

TEST_F(FuelPanelTest, CrossCodeOpensTheCrossfeedAndClicksOnlyWithToken308) {
  struct Case {
    uint32_t token;
    int32_t code;
    bool crossed;
  };
  const Case cases[] = {{307, 3, true},  {307, 10, true}, {906, 2, true},  {906, 9, true},
                        {307, 2, false}, {307, 9, false}, {906, 3, false}, {906, 10, false}};
  enum class Condition { Integer1, Integer0, Float1 };
  for (const Case& c : cases) {
    for (Condition condition : {Condition::Integer1, Condition::Integer0, Condition::Float1}) {
      SCOPED_TRACE(testing::Message()
                   << c.token << " = " << c.code << ", 308 form " << static_cast<int>(condition));
      reload({kPanel});
      host_.set_model_enabled(false);
      // 308 is read as the integer in the first four bytes; a float 1.0 has
      // zeros there.
      if (condition == Condition::Float1) {
        host_.sim().set_float(308, 1.0);
      } else {
        host_.sim().set_int32(308, condition == Condition::Integer1 ? 1 : 0);
      }
      host_.sim().set_int32(c.token, c.code);
      const bool recognised = c.crossed && condition == Condition::Integer1;
      std::size_t sounds = sound_mark();
      host_.tick();
      EXPECT_EQ(sounds_since(sounds), recognised
                                          ? std::vector<std::string>{"sound\\qmrt_rsw_cl1.wav"}
                                          : std::vector<std::string>{});
      EXPECT_EQ(shown(kCrossfeedKnob), recognised);
      EXPECT_EQ(shown(kCrossfeedOn), recognised);
      EXPECT_EQ(shown(kCrossfeedOff), !recognised);
      // A cross code opens the crossfeed without the condition too, silently.
      sounds = sound_mark();
      host_.tick();
      EXPECT_EQ(shown(kCrossfeedKnob), c.crossed);
      EXPECT_EQ(shown(kCrossfeedOff), !c.crossed);
      EXPECT_TRUE(sounds_since(sounds).empty());
    }
  }
}

// An external tank running dry with the crossfeed closed: the latch holds
// the switch at PUMP ON and the engine goes back to its main tank; fuel
// coming back re-selects the external tank unless the engine flag reads
// exactly 1.0, which releases the latch and drops the switch to OFF.
TEST_F(FuelPanelTest, ExternalTankRunningDryLatchesAndReleasesOnlyWithEngineFlagExactlyOne) {
  struct Case {
    double engine;
    std::vector<Key> keys;
    bool switch_at_pump_on;
  };
  const Case cases[] = {{0.999, {{65962, 9}}, true}, {1.0, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "engine flag " << c.engine);
    reload({kAnnunciator, kPanelVc});
    host_.tick(kAnnunciatorHold);
    feed_from_external(0, kPanelVc);
    host_.tick();
    ASSERT_TRUE(shown(kLhLamp12, kPanelVc));
    ASSERT_TRUE(shown(kExtTankTransLhCover, kAnnunciator));

    calc(kExt1, 0.004);
    EXPECT_EQ(tick_keys(), (std::vector<Key>{{65957, 0}}));
    EXPECT_EQ(selector(307), 2);
    EXPECT_TRUE(tick_keys().empty());
    EXPECT_TRUE(shown(kLhTransferOn, kPanelVc));
    EXPECT_FALSE(shown(kLhTransferOff, kPanelVc));
    EXPECT_FALSE(shown(kLhLamp12, kPanelVc));
    EXPECT_TRUE(shown(kLhPump1On, kPanelVc));
    // The transfer request lights EXT.TANK TRANS LH (the annunciator, called
    // first, takes it up the tick after and shows it the tick after that).
    host_.tick();
    EXPECT_FALSE(shown(kExtTankTransLhCover, kAnnunciator));

    host_.sim().set_float(131, c.engine);
    calc(kExt1, 50);
    EXPECT_EQ(tick_keys(), c.keys);
    EXPECT_EQ(shown(kLhTransferOn, kPanelVc), c.switch_at_pump_on);
    EXPECT_EQ(shown(kLhTransferOff, kPanelVc), !c.switch_at_pump_on);
    // Fuel back in the tank or the switch at OFF: the request goes.
    host_.tick(2);
    EXPECT_TRUE(shown(kExtTankTransLhCover, kAnnunciator));
  }
}

// The left side finds its external tank dry only below 0.005, the right
// side at 0.005 as well.
TEST_F(FuelPanelTest, DryTestOnTheSelectedExternalTankDiffersAtTheBoundary) {
  struct Case {
    int side;
    double level;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {0, 0.005, {}}, {0, 0.0049, {{65957, 0}}}, {1, 0.005, {{66519, 0}}}, {1, 0.0051, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " level " << c.level);
    reload({kPanel});
    feed_from_external(c.side, kPanel);
    calc(c.side == 0 ? kExt1 : kExt2, c.level);
    EXPECT_EQ(tick_keys(), c.keys);
  }
}

// ---- Transfer test ---------------------------------------------------------------

// The empty tank also raises EXT.TANK TRANS LH for the whole test.
TEST_F(FuelPanelTest, TransferTestWithAnEmptyTankRunsEighteenUpdatesThenLocksOut) {
  reload({kAnnunciator, kPanel});
  host_.tick(kAnnunciatorHold);
  host_.set_model_enabled(false);
  host_.sim().set_int32(307, 2);
  host_.tick();
  std::size_t sounds = sound_mark();
  const std::size_t from = mark();
  click(kLhTest);
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\Click4.wav"});
  for (int i = 1; i <= 17; ++i) {
    SCOPED_TRACE(i);
    host_.tick();
    EXPECT_TRUE(shown(kLhTransferTest));
    EXPECT_FALSE(shown(kLhTransferOff));
    EXPECT_FALSE(shown(kLhTransferOn));
    if (i >= 2) {
      EXPECT_FALSE(shown(kExtTankTransLhCover, kAnnunciator));
    }
  }
  sounds = sound_mark();
  host_.tick();
  EXPECT_TRUE(shown(kLhTransferOff));
  EXPECT_FALSE(shown(kLhTransferTest));
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\Click4.wav"});
  EXPECT_TRUE(keys_since(from).empty());

  // While the lockout runs the transfer picture is left alone: PUMP ON shows
  // only once it has counted out, five updates later.
  // The request ended with the test.
  click(kLhTransfer);
  for (int i = 1; i <= 4; ++i) {
    host_.tick();
    EXPECT_FALSE(shown(kLhTransferOn)) << i;
  }
  EXPECT_TRUE(shown(kExtTankTransLhCover, kAnnunciator));
  host_.tick();
  EXPECT_TRUE(shown(kLhTransferOn));
  // With the switch at PUMP ON over the empty tank the request is back.
  host_.tick(2);
  EXPECT_FALSE(shown(kExtTankTransLhCover, kAnnunciator));
}

TEST_F(FuelPanelTest, TransferTestLockoutWaitsWhileTheSelectorIsOff) {
  reload({kPanel});
  host_.set_model_enabled(false);
  click(kLhTest);
  host_.tick(18);
  ASSERT_TRUE(shown(kLhTransferOff));
  click(kLhTransfer);  // empty tank: the latch keeps the switch on with the selector off
  host_.tick(20);
  EXPECT_FALSE(shown(kLhTransferOn));
  host_.sim().set_int32(307, 2);
  host_.tick(4);
  EXPECT_FALSE(shown(kLhTransferOn));
  host_.tick();
  EXPECT_TRUE(shown(kLhTransferOn));
}

TEST_F(FuelPanelTest, EndOfTransferTestPutsTheEngineBackOnItsMainTank) {
  struct Case {
    int32_t s1;
    double ext1;
    std::vector<Key> click_keys;
    std::vector<Key> end_keys;
  };
  const Case cases[] = {
      {2, 50, {{65962, 9}}, {{65957, 0}}},  // the model moves the selector to 9 for the test
      {2, 0, {}, {}},
      {9, 0, {}, {{65957, 0}}},
      {1, 0, {}, {{65957, 0}, {65957, 0}}},  // the all-tanks row replaces it every update too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "S1 " << c.s1 << " external " << c.ext1);
    reload({kPanel});
    host_.set_model_enabled(c.s1 == 2);  // elsewhere the selector stays where the case puts it
    calc(kExt1, c.ext1);
    host_.sim().set_int32(307, c.s1);
    host_.tick();
    std::size_t from = mark();
    click(kLhTest);
    EXPECT_EQ(keys_since(from), c.click_keys);
    host_.tick(17);
    EXPECT_TRUE(shown(kLhTransferTest));
    EXPECT_EQ(tick_keys(), c.end_keys);
    EXPECT_TRUE(shown(kLhTransferOff));
  }
}

TEST_F(FuelPanelTest, BothGaugesTogetherRunATransferTestAtTwiceTheSpeed) {
  reload({kPanelVc, kPanel});
  host_.set_model_enabled(false);
  host_.sim().set_int32(906, 3);
  host_.tick();
  click(kRhTest, kPanelVc);
  host_.tick(8);
  EXPECT_TRUE(shown(kRhTransferTest, kPanel));
  const std::size_t sounds = sound_mark();
  host_.tick();
  EXPECT_TRUE(shown(kRhTransferOff, kPanel));
  EXPECT_FALSE(shown(kRhTransferTest, kPanel));
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\Click4.wav"});
}

// ---- Lamps -----------------------------------------------------------------------

TEST_F(FuelPanelTest, LampBlinksBetweenEmptyAndItsSteadyLevel) {
  struct Case {
    int side;
    double level;
    int period;  // 0: steady
  };
  const Case cases[] = {{0, 0.1, 5},  {0, 0.0051, 5}, {0, 0.2, 0},
                        {1, 0.21, 7}, {1, 0.0051, 7}, {1, 0.22, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " level " << c.level);
    reload({kPanelVc});
    feed_from_external(c.side, kPanelVc);
    calc(c.side == 0 ? kExt1 : kExt2, c.level);
    host_.tick(10);
    std::vector<int> dark;
    for (int i = 0; i < 35; ++i) {
      host_.tick();
      if (!shown(c.side == 0 ? kLhLamp12 : kRhLamp7, kPanelVc)) dark.push_back(i);
    }
    if (c.period == 0) {
      EXPECT_TRUE(dark.empty());
      continue;
    }
    ASSERT_EQ(dark.size(), static_cast<std::size_t>(35 / c.period));
    for (std::size_t i = 1; i < dark.size(); ++i) EXPECT_EQ(dark[i] - dark[i - 1], c.period);
  }
}

TEST_F(FuelPanelTest, LampButtonShowsThePressOnItsOwnGaugeWithOneClickPerPress) {
  reload({kPanelVc, kPanel});
  host_.sim().set_float(1, 1);  // paces the pressed-in picture
  host_.tick();
  std::size_t sounds = sound_mark();
  click(kLhLamp, kPanel);
  click(kLhLamp, kPanel);
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\QMRT_Click3.wav"});
  for (int i = 1; i <= 17; ++i) {
    host_.tick();
    EXPECT_TRUE(shown(kLhLampPressed, kPanel)) << i;
    EXPECT_FALSE(shown(kLhLampPressed, kPanelVc)) << i;
  }
  sounds = sound_mark();
  host_.tick();
  EXPECT_FALSE(shown(kLhLampPressed, kPanel));
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\QMRT_Click3.wav"});

  // A transfer test cancels a display that runs.
  click(kRhLamp, kPanelVc);
  host_.tick(2);
  EXPECT_TRUE(shown(kRhLampPressed, kPanelVc));
  click(kRhTest, kPanelVc);
  sounds = sound_mark();
  host_.tick();
  EXPECT_FALSE(shown(kRhLampPressed, kPanelVc));
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\QMRT_Click3.wav"});
}

// ---- Guards, LP cocks, boost pumps 2 ----------------------------------------------

TEST_F(FuelPanelTest, GuardClosesOnlyOverACockThatIsOnAndTheCockWorksOnlyUnderAnOpenGuard) {
  struct Side {
    Point guard, cock;
    uint32_t token, event, guard_picture, off_picture, on_picture;
    const char* open_sound;
  };
  const Side sides[] = {
      {kLhGuard, kLhCock, 895, 66494, kLhCockGuard, kLhCockOff, kLhCockOn, "Sound\\Click3.wav"},
      {kRhGuard, kRhCock, 896, 66495, kRhCockGuard, kRhCockOff, kRhCockOn, "sound\\Click3.wav"},
  };
  for (const Side& s : sides) {
    SCOPED_TRACE(s.token);
    reload({kPanelVc});
    host_.sim().set_float(s.token, 1);
    host_.tick();
    EXPECT_TRUE(shown(s.on_picture, kPanelVc));
    EXPECT_FALSE(shown(s.off_picture, kPanelVc));

    std::size_t from = mark(), sounds = sound_mark();
    click(s.cock, kPanelVc);  // guard closed
    EXPECT_TRUE(keys_since(from).empty());
    EXPECT_TRUE(sounds_since(sounds).empty());

    click(s.guard, kPanelVc);
    EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{s.open_sound});
    host_.tick();
    EXPECT_FALSE(shown(s.guard_picture, kPanelVc));

    sounds = sound_mark();
    click(s.cock, kPanelVc);
    EXPECT_EQ(keys_since(from), (std::vector<Key>{{s.event, 0}}));
    EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\Click4.wav"});
    // The reader runs after the service callback: the picture follows an
    // update later.
    host_.tick(2);
    EXPECT_TRUE(shown(s.off_picture, kPanelVc));
    EXPECT_FALSE(shown(s.on_picture, kPanelVc));

    sounds = sound_mark();
    click(s.guard, kPanelVc);  // the cock is off: the guard stays open
    EXPECT_TRUE(sounds_since(sounds).empty());
    host_.tick();
    EXPECT_FALSE(shown(s.guard_picture, kPanelVc));

    click(s.cock, kPanelVc);
    host_.tick();
    sounds = sound_mark();
    click(s.guard, kPanelVc);
    EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"Sound\\Click3.wav"});
    host_.tick();
    EXPECT_TRUE(shown(s.guard_picture, kPanelVc));
  }
}

// Without the VC gauge nothing reads the cocks: they keep showing on, and
// the guard closes whatever the tokens say.
TEST_F(FuelPanelTest, TwoDimensionalGaugeAloneShowsBothCocksOn) {
  reload({kPanel});
  host_.tick();
  for (uint32_t on : {kLhCockOn, kRhCockOn}) EXPECT_TRUE(shown(on));
  for (uint32_t off : {kLhCockOff, kRhCockOff}) EXPECT_FALSE(shown(off));
  click(kLhGuard);
  host_.tick();
  EXPECT_FALSE(shown(kLhCockGuard));
  click(kLhGuard);
  host_.tick();
  EXPECT_TRUE(shown(kLhCockGuard));
}

TEST_F(FuelPanelTest, BoostPump2TogglesByEventAndShowsItsToken) {
  struct Side {
    Point area;
    uint32_t event, token, off, on;
  };
  for (const Side& s : {Side{kLhPump2, 66340, 891, kLhPump2Off, kLhPump2On},
                        Side{kRhPump2, 66341, 892, kRhPump2Off, kRhPump2On}}) {
    SCOPED_TRACE(s.token);
    reload({kPanel});
    host_.tick();
    EXPECT_TRUE(shown(s.off));
    EXPECT_FALSE(shown(s.on));
    const std::size_t from = mark(), sounds = sound_mark();
    click(s.area);
    EXPECT_EQ(keys_since(from), (std::vector<Key>{{s.event, 0}}));
    EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\Click4.wav"});
    host_.tick();
    EXPECT_FALSE(shown(s.off));
    EXPECT_TRUE(shown(s.on));
    host_.sim().set_float(s.token, -0.5);  // any non-zero value is ON
    host_.tick();
    EXPECT_TRUE(shown(s.on));
  }
}

// ---- Click actions that move the selectors ------------------------------------------

TEST_F(FuelPanelTest, SwitchClicksSendTheirSelectorEvents) {
  struct Case {
    const char* name;
    Point area;
    Setup setup;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      // Boost pump 1 on, crossfeed closed.
      {"pump on: left main", kLhPump1, {}, {{65957, 0}}},
      {"pump on, transfer on: external",
       kLhPump1,
       {.transfer_left = true, .ext1 = 50},
       {{65962, 9}}},
      {"pump on, selector on a tank: external", kLhPump1, {.s1 = 2, .ext1 = 50}, {{65962, 9}}},
      {"pump on, transfer on, external empty",
       kLhPump1,
       {.transfer_left = true, .ext1 = 0.005},
       {{65957, 0}}},
      // Boost pump 1 on, crossfeed open.
      {"open: main above 40", kLhPump1, {.crossfeed = true, .main1 = 40.5}, {{65957, 0}}},
      {"open: main at 40 takes the right main",
       kLhPump1,
       {.crossfeed = true, .main1 = 40},
       {{65958, 0}}},
      {"open: transfer, engine 2 off too",
       kLhPump1,
       {.crossfeed = true, .transfer_left = true, .ext1 = 50},
       {{66523, 9}, {65962, 9}}},
      {"open: transfer, engine 2 feeding",
       kLhPump1,
       {.crossfeed = true, .transfer_left = true, .s2 = 3, .ext1 = 50},
       {{65962, 9}}},
      {"open: selector on, main above 40",
       kLhPump1,
       {.crossfeed = true, .s1 = 3, .main1 = 41},
       {{65957, 0}}},
      {"open: main low, engine 2 feeding: all tanks",
       kLhPump1,
       {.crossfeed = true, .s1 = 3, .s2 = 3},
       {{65956, 0}}},
      {"open: main low, engine 2 off", kLhPump1, {.crossfeed = true, .s1 = 3}, {{65958, 0}}},
      // Boost pump 1 off.
      {"pump off, closed", kLhPump1, {.pump1_left = true, .s1 = 2}, {{65955, 0}}},
      {"pump off, open, engine 2 off",
       kLhPump1,
       {.crossfeed = true, .pump1_left = true},
       {{65958, 0}}},
      {"pump off, open, engine 2 on right main",
       kLhPump1,
       {.crossfeed = true, .pump1_left = true, .s2 = 3},
       {{65958, 0}}},
      {"pump off, open, engine 2 on a dry external 2",
       kLhPump1,
       {.crossfeed = true, .pump1_left = true, .s2 = 10, .ext2 = 0.005},
       {{65958, 0}}},
      {"pump off, open, engine 2 on external 2",
       kLhPump1,
       {.crossfeed = true, .pump1_left = true, .pump1_right = true, .s2 = 10, .ext2 = 50},
       {{65962, 10}}},
      {"pump off, open, right pump 1 off",
       kLhPump1,
       {.crossfeed = true, .pump1_left = true, .s2 = 2},
       {{65955, 0}}},
      {"pump off, open, right pump 1 on",
       kLhPump1,
       {.crossfeed = true, .pump1_left = true, .pump1_right = true, .s2 = 2},
       {{65962, 10}}},
      // The right pump 1, mirrored.
      {"right pump on", kRhPump1, {}, {{66519, 0}}},
      {"right: open, transfer, engine 1 off too",
       kRhPump1,
       {.crossfeed = true, .transfer_right = true, .ext2 = 50},
       {{65962, 10}, {66523, 10}}},
      {"right: open, main low, engine 1 feeding",
       kRhPump1,
       {.crossfeed = true, .s1 = 2, .s2 = 2},
       {{66517, 0}}},
      {"right pump off, open, engine 1 off",
       kRhPump1,
       {.crossfeed = true, .pump1_right = true},
       {{66518, 0}}},
      {"right pump off, open, engine 1 on external 1",
       kRhPump1,
       {.crossfeed = true, .pump1_left = true, .pump1_right = true, .s1 = 9, .ext1 = 50},
       {{66523, 9}}},
      // Transfer switch to PUMP ON and back.
      {"transfer on from the main tank", kLhTransfer, {.s1 = 2, .ext1 = 50}, {{65962, 9}}},
      {"transfer on, engine flag 0.5 is not stopped",
       kLhTransfer,
       {.s1 = 2, .ext1 = 50, .engine1 = 0.5},
       {{65962, 9}}},
      {"transfer on, engine stopped", kLhTransfer, {.s1 = 2, .ext1 = 50, .engine1 = 0}, {}},
      {"transfer on, external empty", kLhTransfer, {.s1 = 2, .ext1 = 0.005}, {}},
      {"transfer on, selector off", kLhTransfer, {.ext1 = 50}, {}},
      {"transfer on, open, engine 2 on the left main too",
       kLhTransfer,
       {.crossfeed = true, .s1 = 2, .s2 = 2, .ext1 = 50},
       {{66523, 9}, {65962, 9}}},
      {"transfer off from external 1",
       kLhTransfer,
       {.transfer_left = true, .s1 = 9, .ext1 = 50},
       {{65957, 0}}},
      {"transfer off, open, both on external 1",
       kLhTransfer,
       {.crossfeed = true, .transfer_left = true, .s1 = 9, .s2 = 9, .ext1 = 50},
       {{66518, 0}, {65957, 0}}},
      {"transfer off from the main tank",
       kLhTransfer,
       {.transfer_left = true, .s1 = 2, .ext1 = 50},
       {}},
      {"right transfer on", kRhTransfer, {.s2 = 3, .ext2 = 50}, {{66523, 10}}},
      {"right transfer off, open, both on external 2",
       kRhTransfer,
       {.crossfeed = true, .transfer_right = true, .s1 = 10, .s2 = 10, .ext2 = 50},
       {{65958, 0}, {66519, 0}}},
      // Transfer TEST.
      {"test from the main tank", kLhTest, {.s1 = 2, .ext1 = 50}, {{65962, 9}}},
      {"test, open, engine 2 on the left main too",
       kLhTest,
       {.crossfeed = true, .s1 = 2, .s2 = 2, .ext1 = 50},
       {{66523, 9}, {65962, 9}}},
      {"test, external empty", kLhTest, {.s1 = 2, .ext1 = 0.005}, {}},
      {"test, selector off", kLhTest, {.ext1 = 50}, {}},
      {"right test", kRhTest, {.s2 = 3, .ext2 = 50}, {{66523, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c.setup);
    const std::size_t from = mark(), sounds = sound_mark();
    click(c.area);
    EXPECT_EQ(keys_since(from), c.keys);
    EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{"sound\\Click4.wav"});
  }
}

TEST_F(FuelPanelTest, FirstUpdateShowsEverySwitchOff) {
  reload({kPanel});
  host_.tick();
  for (uint32_t i : {kLhPump1Off, kLhPump2Off, kRhPump1Off, kRhPump2Off, kLhTransferOff,
                     kRhTransferOff, kCrossfeedOff, kLhCockGuard, kRhCockGuard}) {
    EXPECT_TRUE(shown(i)) << i;
  }
  for (uint32_t i : {kLhPump1On, kLhPump2On, kRhPump1On, kRhPump2On, kLhTransferOn, kRhTransferOn,
                     kLhTransferTest, kRhTransferTest, kLhLamp12, kRhLamp7, kLhLampPressed,
                     kRhLampPressed, kCrossfeedKnob, kCrossfeedOn}) {
    EXPECT_FALSE(shown(i)) << i;
  }
  EXPECT_TRUE(host_.sim().keys().empty());
  EXPECT_EQ(host_.help_ids(gauge()),
            (std::vector<uint32_t>{0xab27, 0xab14, 0xab14, 0xaa42, 0xaa42, 0xa43c}));
}

}  // namespace
