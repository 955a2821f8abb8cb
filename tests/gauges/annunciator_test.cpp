// Annunciator panel: the start-up hold, each light following its condition,
// DOORWARN and the flap command, the lamp test and DIM/BRT, through the real
// module as the pilot sees them (covers shown = dark, hidden = lit).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;

constexpr const char* kGauge = "Vintra annunciator";
constexpr const char* kTestClick = "sound\\QMRT_Click3.wav";
constexpr const char* kDimClick = "Sound\\qmrt_rsw_cl2.wav";
constexpr const char* kSlewQuery = "(A:IS SLEW ACTIVE,bool)";

// Pixel points of the two controls on the background bitmap.
constexpr int kDimX = 20, kDimY = 30;
constexpr int kTestX = 78, kTestY = 30;

// Every lens cover (element 23 is the DIM toggle).
const std::vector<uint32_t> kCovers = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                       15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27};

// A token setting: a 64-bit float, or a 32-bit integer in the value field.
struct Setting {
  uint32_t token;
  double value;
  bool integer = false;
};

// Tokens at values that keep every light dark.
const std::vector<Setting> kQuiet = {
    {576, 1},   {566, 1},   {364, 1}, {13, 1},  {167, 0, true}, {132, 0, true}, {658, 1},
    {639, 1},   {896, 1},   {895, 1}, {175, 0}, {140, 0},       {183, 7000},    {148, 7000},
    {711, 0.5}, {703, 0.5}, {868, 0}, {176, 0}, {141, 0},
};

class AnnunciatorTest : public ::testing::Test {
 protected:
  AnnunciatorTest() : host_(paneltest::real_modules()) {}

  PlacedGauge& place() { return host_.place(kGauge); }
  PlacedGauge& gauge() { return *host_.find_gauge(kGauge); }

  void set(const Setting& s) {
    if (s.integer) {
      host_.sim().set_int32(s.token, static_cast<int32_t>(s.value));
    } else {
      host_.sim().set_float(s.token, s.value);
    }
  }
  void set_all(const std::vector<Setting>& settings) {
    for (const Setting& s : settings) set(s);
  }

  // Quiet tokens, the gauge placed, the start-up hold over and the fuel
  // pressure delay run out: every light evaluates from the next tick on.
  void place_quiet() {
    set_all(kQuiet);
    place();
    host_.tick(90 + 1 + 54);
    ASSERT_EQ(lit_covers(), std::set<uint32_t>{});
  }

  bool hidden(uint32_t index) {
    return (gauge().elements[index].element->draw_flags & panel::kDrawHidden) != 0;
  }
  std::set<uint32_t> lit_covers() {
    std::set<uint32_t> lit;
    for (uint32_t cover : kCovers) {
      if (hidden(cover)) lit.insert(cover);
    }
    return lit;
  }

  std::vector<std::string> sounds_since(std::size_t from) const {
    std::vector<std::string> names;
    for (std::size_t i = from; i < host_.sounds().size(); ++i)
      names.emplace_back(host_.sounds()[i].name);
    return names;
  }

  Host host_;
};

const std::set<uint32_t> kNone;
std::set<uint32_t> only(uint32_t cover) { return {cover}; }

// With every token at 0 the generators, battery, pitot heat, LP cocks, oil
// pressure, fuel pressure and beta lights have their conditions from the
// start. Nothing lights during the hold; the lights come on together one tick
// after the hold, the fuel pressure pair 54 evaluations after that.
TEST_F(AnnunciatorTest, StartUpHoldKeepsEveryLightDarkThenAllComeOnAtOnce) {
  host_.set_model_enabled(false);  // every token stays at 0
  place();
  const std::set<uint32_t> at_once = {3, 4, 5, 6, 13, 14, 17, 18, 21, 22};
  const std::set<uint32_t> with_fuel = {3, 4, 5, 6, 11, 12, 13, 14, 17, 18, 21, 22};
  for (int tick = 1; tick <= 91; ++tick) {
    host_.tick();
    ASSERT_EQ(lit_covers(), kNone) << "tick " << tick;
  }
  host_.tick();  // 92: the first evaluations (tick 91) show
  EXPECT_EQ(lit_covers(), at_once);
  host_.tick(145 - 92);
  EXPECT_EQ(lit_covers(), at_once);
  host_.tick();  // 146
  EXPECT_EQ(lit_covers(), with_fuel);
  EXPECT_TRUE(host_.sim().keys().empty());
  EXPECT_TRUE(host_.sounds().empty());
}

struct LightCase {
  const char* name;
  uint32_t cover;
  Setting on;
  Setting off;
};

// Each light lights at the tick after its condition comes (the callback sees
// it after the service callback has drawn), stays lit for the evaluation that
// finds it gone, and goes dark at the tick after. Conditions are tested at
// their edges: exact equality on 64-bit floats, strict comparisons.
TEST_F(AnnunciatorTest, EachLightFollowsItsOwnConditionOneTickBehind) {
  const LightCase cases[] = {
      {"GEN RH reads exactly 0.0", 3, {576, 0.0}, {576, 1e-9}},
      {"GEN LH reads exactly 0.0", 4, {566, 0.0}, {566, -1e-9}},
      {"BATT reads exactly 0.0", 5, {364, 0.0}, {364, 1}},
      {"PITOT HTR 1 reads exactly 0.0", 6, {13, 0.0}, {13, 1}},
      {"IGN START RH: the integer 4", 7, {167, 4, true}, {167, 5, true}},
      {"IGN START LH: the integer 4, not the float 4.0", 8, {132, 4, true}, {132, 4.0}},
      {"FUEL LO PRESS RH: not exactly 1.0", 11, {658, 0.9999}, {658, 1.0}},
      {"FUEL LO PRESS LH: not exactly 1.0", 12, {639, 1.0001}, {639, 1.0}},
      {"LP COCK RH below 1.0", 13, {896, 0.999}, {896, 1.0}},
      {"LP COCK LH below 1.0", 14, {895, -1}, {895, 1.0}},
      {"TORQUE RH above 1246", 15, {175, 1246.01}, {175, 1246}},
      {"TORQUE LH above 1246", 16, {140, 2000}, {140, 1246}},
      {"OIL LO PRESS RH below 6000", 17, {183, 5999.9}, {183, 6000}},
      {"OIL LO PRESS LH below 6000", 18, {148, 0}, {148, 6000}},
      {"BETA RH below 0.01745", 21, {711, 0.01744}, {711, 0.01745}},
      {"BETA LH below 0.01745", 22, {703, -0.3}, {703, 0.01745}},
      {"DOORWARN exactly 1.0", 25, {868, 1.0}, {868, 0.0}},
      {"INERTIA ON RH above 0", 26, {176, 1e-9}, {176, 0}},
      {"INERTIA ON LH above 0", 27, {141, 1}, {141, -1}},
  };
  place_quiet();
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.on);
    host_.tick();
    EXPECT_EQ(lit_covers(), kNone);
    host_.tick();
    EXPECT_EQ(lit_covers(), only(c.cover));
    host_.tick(5);
    EXPECT_EQ(lit_covers(), only(c.cover));
    set(c.off);
    host_.tick();
    EXPECT_EQ(lit_covers(), only(c.cover));
    host_.tick();
    EXPECT_EQ(lit_covers(), kNone);
  }
  // The shared fire warnings, transfer requests and manual-ignition flags
  // stay 0 without the gauges that raise them, so FIRE and EXT.TANK TRANS
  // stay dark and nothing of the door or flap logic was sent.
  EXPECT_EQ(paneltest::keys_since(host_, 0, 65595, 65599), std::vector<Key>{});
}

// A light whose condition comes and goes between two service calls still
// lights once (it is new, then acknowledged) and goes dark at the evaluation
// after that.
TEST_F(AnnunciatorTest, ALightWhoseConditionComesAndGoesStillLightsOnce) {
  const LightCase cases[] = {
      {"a caution: TORQUE LH", 16, {140, 1300}, {140, 0}},
      {"a warning: OIL LO PRESS RH", 17, {183, 10}, {183, 7000}},
  };
  place_quiet();
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.on);
    host_.tick();  // the callback finds it: new
    set(c.off);
    host_.tick();  // drawn lit and acknowledged; the callback finds it gone
    EXPECT_EQ(lit_covers(), only(c.cover));
    host_.tick();
    EXPECT_EQ(lit_covers(), kNone);
  }
}

// With the door token at 1.0, token 61 above 100 and no slewing, DOORWARN
// sends 66389 once and goes to state 3: lit, without being acknowledged.
// 66278 goes out at every evaluation while token 787 is above -0.052; once
// the door token has gone, 66279 goes out while token 787 is below -0.00175,
// and the light goes dark when it is not.
TEST_F(AnnunciatorTest, DoorwarnSendsTheDoorEventsAndHoldsStateThree) {
  place_quiet();
  host_.sim().set_float(61, 101);
  host_.sim().set_float(787, 0);
  host_.sim().set_float(868, 1.0);
  std::size_t from = host_.sim().keys().size();
  host_.tick();
  EXPECT_EQ(paneltest::keys_since(host_, from), (std::vector<Key>{{66389, 0}, {66278, 0}}));
  from = host_.sim().keys().size();
  host_.tick(3);
  EXPECT_EQ(paneltest::keys_since(host_, from), (std::vector<Key>(3, Key{66278, 0})));
  EXPECT_EQ(lit_covers(), only(25));

  host_.sim().set_float(787, -0.052);  // not above: 66278 stops
  from = host_.sim().keys().size();
  host_.tick();
  EXPECT_EQ(paneltest::keys_since(host_, from), std::vector<Key>{});

  host_.sim().set_float(868, 0.0);
  from = host_.sim().keys().size();
  host_.tick(2);
  EXPECT_EQ(paneltest::keys_since(host_, from), (std::vector<Key>(2, Key{66279, 0})));
  EXPECT_EQ(lit_covers(), only(25));

  host_.sim().set_float(787, -0.00175);  // not below: the light goes off
  from = host_.sim().keys().size();
  host_.tick();
  EXPECT_EQ(paneltest::keys_since(host_, from), std::vector<Key>{});
  EXPECT_EQ(lit_covers(), only(25));
  host_.tick();
  EXPECT_EQ(lit_covers(), kNone);
}

TEST_F(AnnunciatorTest, DoorEventNeedsToken61Above100AndNoSlewing) {
  struct Case {
    const char* name;
    double token61;
    double slew;
  };
  const Case cases[] = {
      {"token 61 at 100", 100, 0},
      {"slewing", 500, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.unload();
    host_.sim().set_calculator(kSlewQuery, c.slew);
    host_.sim().set_float(61, c.token61);
    host_.sim().set_float(787, -1);
    place_quiet();
    host_.sim().set_float(868, 1.0);
    const std::size_t from = host_.sim().keys().size();
    host_.tick(3);
    EXPECT_EQ(paneltest::keys_since(host_, from), std::vector<Key>{});
    EXPECT_EQ(lit_covers(), only(25));  // the ordinary warning path
  }
}

// A change of the door token derives the flap command from the flap position
// (token 329), once; the drive then sends its flap event and 66276 every tick
// while their conditions hold.
TEST_F(AnnunciatorTest, FlapCommandFromTheFlapPositionAndItsDrive) {
  struct Case {
    double flap;
    std::vector<Key> drive;  // one tick's flap events
  };
  const Case cases[] = {
      {0, {}},
      {1, {{65595, 0}, {66276, 0}}},
      {4700, {{65595, 0}, {66276, 0}}},
      {4700.5, {{65597, 0}, {66276, 0}}},
      {13000, {{65597, 0}, {66276, 0}}},
      {13000.5, {{65599, 0}, {66276, 0}}},
      {-100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flap);
    host_.unload();
    host_.set_model_enabled(false);
    host_.sim().set_float(329, c.flap);
    host_.sim().set_float(785, 0);
    place_quiet();
    host_.sim().set_float(868, 0.5);  // any change; not the door warning
    host_.tick();                     // derived in the callback, after this tick's drive
    const std::size_t from = host_.sim().keys().size();
    host_.tick(2);
    std::vector<Key> twice = c.drive;
    twice.insert(twice.end(), c.drive.begin(), c.drive.end());
    EXPECT_EQ(paneltest::keys_since(host_, from), twice);
  }
}

// Only a change of the door token derives the command: flaps lowered while
// the token stays put give none, until it changes again.
TEST_F(AnnunciatorTest, FlapCommandIsDerivedOnlyWhenTheDoorTokenChanges) {
  host_.set_model_enabled(false);
  place_quiet();
  host_.sim().set_float(868, 0.5);  // flap position 0: no command
  host_.tick();
  host_.sim().set_float(329, 3000);
  std::size_t from = host_.sim().keys().size();
  host_.tick(3);
  EXPECT_EQ(paneltest::keys_since(host_, from), std::vector<Key>{});
  host_.sim().set_float(868, 0.25);
  host_.tick();
  from = host_.sim().keys().size();
  host_.tick();
  EXPECT_EQ(paneltest::keys_since(host_, from), (std::vector<Key>{{65595, 0}, {66276, 0}}));
}

// Each drive stops at its target band: flap position 0, 9520 to 9530, 16380
// and up; token 785 at or below -0.0175, -0.035, -0.07.
TEST_F(AnnunciatorTest, FlapDriveStopsAtItsTargetBand) {
  struct Case {
    double flap;       // position when the command is derived
    double at_target;  // a flap position inside the band
    double outside;    // one just outside it
    uint32_t event;
    double threshold;  // token 785 stops the 66276 events at or below this
  };
  const Case cases[] = {
      {3000, 0, 0.5, 65595, -0.0175},
      {9000, 9520, 9519.9, 65597, -0.035},
      {9000, 9530, 9530.1, 65597, -0.035},
      {16000, 16380, 16379, 65599, -0.07},
  };
  host_.set_model_enabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outside);
    host_.unload();
    host_.sim().set_float(329, c.flap);
    host_.sim().set_float(785, 0);
    place_quiet();
    host_.sim().set_float(868, 0.5);
    host_.tick();
    host_.sim().set_float(329, c.at_target);
    host_.sim().set_float(785, c.threshold);
    std::size_t from = host_.sim().keys().size();
    host_.tick();
    EXPECT_EQ(paneltest::keys_since(host_, from), std::vector<Key>{});
    host_.sim().set_float(329, c.outside);
    host_.sim().set_float(785, c.threshold + 1e-6);
    from = host_.sim().keys().size();
    host_.tick();
    EXPECT_EQ(paneltest::keys_since(host_, from), (std::vector<Key>{{c.event, 0}, {66276, 0}}));
  }
}

// With the aircraft model the flaps follow the command to its target; the
// command is never withdrawn nor replaced by a later change of the door token.
TEST_F(AnnunciatorTest, FlapsFollowACommandThatIsNeverWithdrawn) {
  host_.sim().set_float(329, 3000);
  place_quiet();
  host_.sim().set_float(868, 1.0);
  host_.tick(60);
  EXPECT_EQ(host_.sim().number(329), 0);
  EXPECT_LE(host_.sim().number(785), -0.0175);
  std::size_t from = host_.sim().keys().size();
  host_.tick();
  EXPECT_EQ(paneltest::keys_since(host_, from, 65595, 65599), std::vector<Key>{});
  EXPECT_EQ(paneltest::keys_since(host_, from, 66276, 66276), std::vector<Key>{});

  // A later change with the flaps well down would choose 3, but the command
  // stays 1: the drive brings them up again.
  host_.sim().set_float(329, 15000);
  host_.sim().set_float(868, 0.0);
  from = host_.sim().keys().size();
  host_.tick(2);
  EXPECT_EQ(paneltest::keys_since(host_, from, 65595, 65599),
            (std::vector<Key>{{65595, 0}, {65595, 0}}));
  host_.tick(200);
  EXPECT_EQ(host_.sim().number(329), 0);
}

// Pressing TEST lights all 24 lights; held, the test stays at its start;
// released, they stay lit for 32 more ticks, then one click and all dark. The
// click at the press plays once, however long the button is held.
TEST_F(AnnunciatorTest, LampTestWithTestHeldAndReleased) {
  place_quiet();
  std::size_t sounds = host_.sounds().size();
  EXPECT_TRUE(host_.hold(gauge(), kTestX, kTestY, 50));
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{kTestClick});
  EXPECT_EQ(lit_covers(), std::set<uint32_t>(kCovers.begin(), kCovers.end()));
  EXPECT_TRUE(hidden(23));  // the DIM toggle is not a light
  sounds = host_.sounds().size();
  for (int tick = 1; tick <= 32; ++tick) {
    host_.tick();
    ASSERT_EQ(lit_covers().size(), 24u) << tick;
  }
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{});
  host_.tick();
  EXPECT_EQ(lit_covers(), kNone);
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{kTestClick});
  host_.tick(40);
  EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{kTestClick});
}

// Light callbacks rest during the test; afterwards every light goes back to
// its own condition.
TEST_F(AnnunciatorTest, LightsReturnToTheirConditionsAfterTheLampTest) {
  place_quiet();
  host_.sim().set_float(140, 1300);
  host_.tick(2);
  EXPECT_EQ(lit_covers(), only(16));
  host_.click(gauge(), kTestX, kTestY);
  host_.sim().set_float(140, 0);    // gone during the test, never evaluated
  host_.sim().set_float(148, 100);  // comes during the test
  host_.tick(33);                   // the last call ends the test; the callbacks evaluate again
  EXPECT_EQ(lit_covers(), kNone);
  host_.tick();
  EXPECT_EQ(lit_covers(), only(18));
}

// TEST during the start-up hold ends the hold and runs the lamp test; only
// the button itself starts it.
TEST_F(AnnunciatorTest, TestDuringTheStartUpHoldEndsIt) {
  host_.set_model_enabled(false);  // every token stays at 0
  place();
  host_.tick(10);
  EXPECT_FALSE(host_.click(gauge(), 60, 5));  // inside the TEST tooltip, off the button
  host_.tick();
  EXPECT_EQ(lit_covers(), kNone);
  EXPECT_TRUE(host_.click(gauge(), kTestX, kTestY));
  host_.tick(32);
  EXPECT_EQ(lit_covers().size(), 24u);
  host_.tick();
  EXPECT_EQ(lit_covers(), kNone);
  host_.tick();  // the lights whose tokens read 0 evaluated in the last call
  EXPECT_EQ(lit_covers(), (std::set<uint32_t>{3, 4, 5, 6, 13, 14, 17, 18, 21, 22}));
  EXPECT_EQ(host_.help_ids(gauge()), (std::vector<uint32_t>{0xab0c, 0xa1e3}));
}

// DIM shows the toggle in DIM and hides the bright legends, so the dim ones
// show; BRT the other way. Each click plays the switch sound; the service
// callback applies it at its next call, even during the start-up hold.
TEST_F(AnnunciatorTest, DimAndBrightToggle) {
  place();
  EXPECT_TRUE(hidden(23));
  EXPECT_FALSE(hidden(2));
  for (bool dim : {true, false, true}) {
    SCOPED_TRACE(dim);
    const std::size_t sounds = host_.sounds().size();
    EXPECT_TRUE(host_.click(gauge(), kDimX, kDimY));
    EXPECT_EQ(sounds_since(sounds), std::vector<std::string>{kDimClick});
    host_.tick();
    EXPECT_EQ(hidden(23), !dim);
    EXPECT_EQ(hidden(2), dim);
    EXPECT_FALSE(hidden(1));
  }
  EXPECT_EQ(lit_covers(), kNone);
}

}  // namespace
