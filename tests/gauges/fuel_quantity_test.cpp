// Fuel quantity indicators: needle damping with its snap windows, clamps,
// the external needle without token 1, the VC needle's fall to OFF without
// power, and the LOW LEVEL lamps with the annunciator's lamp test, through
// the real module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;

constexpr uint32_t kLamp = 1;
constexpr double kPercent = 83886.08;  // main-tank token units per percent
constexpr double kPound = 9274.3;      // main-tank token units per pound

struct Needle {
  const char* gauge;
  uint32_t element;
  uint32_t token;
  double unit;  // token units per shown unit
  double window;
  double divisor;
};

void PrintTo(const Needle& n, std::ostream* out) { *out << n.gauge; }

const Needle kNeedles[] = {
    {"Vintra L_Fuelquantity", 3, 291, kPercent, 3, 11},
    {"Vintra R_Fuelquantity", 3, 297, kPercent, 3, 12},
    {"Vintra L_Fuelquantity_VC", 2, 291, kPound, 27, 11},
    {"Vintra R_Fuelquantity_VC", 2, 297, kPound, 27, 11},
};

class NeedleTest : public ::testing::TestWithParam<Needle> {
 protected:
  NeedleTest() : host_(paneltest::real_modules()) {
    host_.sim().set_float(769, 1);
    host_.sim().set_float(1, 1);
    host_.place(GetParam().gauge);
  }
  double shown() { return host_.find_gauge(GetParam().gauge)->elements[GetParam().element].value; }
  void set_quantity(double shown_units) {
    host_.sim().set_float(GetParam().token, shown_units * GetParam().unit);
  }
  Host host_;
};

// Outside the window the needle closes 1/divisor of the distance each
// update; on the first update that starts within the window it snaps.
TEST_P(NeedleTest, ClosesAFixedFractionThenSnaps) {
  const Needle& n = GetParam();
  set_quantity(20 * n.window);  // 60 percent, 540 lb
  const double target = (20 * n.window * n.unit) / n.unit;
  double before = 0;
  int ticks = 0;
  while (shown() != target && ticks < 100) {
    host_.tick();
    ++ticks;
    const double gap_before = target - before;
    if (gap_before < n.window) {
      EXPECT_EQ(shown(), target) << "tick " << ticks;
    } else {
      EXPECT_NEAR(target - shown(), gap_before * (n.divisor - 1) / n.divisor, 1e-9)
          << "tick " << ticks;
    }
    before = shown();
  }
  EXPECT_EQ(shown(), target);
  EXPECT_GT(ticks, 25);
  host_.tick(3);
  EXPECT_EQ(shown(), target);
}

// The window is strict: a change of exactly its width is damped, one just
// inside it is taken at once, either way.
TEST_P(NeedleTest, SnapWindowIsStrict) {
  const Needle& n = GetParam();
  const double w = n.window;
  ASSERT_EQ((w * n.unit) / n.unit, w);
  set_quantity(w);
  host_.tick();
  EXPECT_NEAR(shown(), w / n.divisor, 1e-12);

  host_.unload();
  host_.place(n.gauge);
  host_.sim().set_float(n.token, (w * n.unit) * 0.999);
  host_.tick();
  EXPECT_EQ(shown(), (w * n.unit) * 0.999 / n.unit);
  set_quantity(0);  // a fall within the window
  host_.tick();
  EXPECT_EQ(shown(), 0);
}

// The VC sequence from empty to 300 lb: 27.27, 52.07, ... and the snap.
TEST(FuelQuantityVc, DampingSequenceTowards300Pounds) {
  Host host(paneltest::real_modules());
  host.sim().set_float(769, 1);
  host.sim().set_float(291, 300 * kPound);
  PlacedGauge& gauge = host.place("Vintra L_Fuelquantity_VC");
  std::vector<double> seen;
  for (int i = 0; i < 28; ++i) {
    host.tick();
    seen.push_back(gauge.elements[2].value);
  }
  EXPECT_NEAR(seen[0], 27.27, 0.005);
  EXPECT_NEAR(seen[1], 52.07, 0.005);
  EXPECT_NEAR(seen[2], 74.61, 0.005);
  EXPECT_NEAR(seen[25], 274.83, 0.005);  // 25.17 short: inside the window of 27
  EXPECT_EQ(seen[26], 300);
  EXPECT_EQ(seen[27], 300);
}

INSTANTIATE_TEST_SUITE_P(AllFour, NeedleTest, ::testing::ValuesIn(kNeedles), [](const auto& info) {
  std::string name = info.param.gauge + 7;  // after "Vintra "
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

struct Clamp {
  const char* gauge;
  uint32_t element;
  uint32_t token;
  double token_value;
  double expected;
};

// A 2D main needle never leaves 0 to 100 percent, a VC needle -30 to 940 lb,
// whatever the token reports.
TEST(FuelQuantity, NeedlesAreClamped) {
  const Clamp cases[] = {
      {"Vintra L_Fuelquantity", 3, 291, 8388608 * 1.2, 100},
      {"Vintra R_Fuelquantity", 3, 297, 8388608 * 3.0, 100},
      {"Vintra L_Fuelquantity", 3, 291, -8388608, 0},
      {"Vintra R_Fuelquantity", 3, 297, -1, 0},
      {"Vintra L_Fuelquantity_VC", 2, 291, 1200 * kPound, 940},
      {"Vintra R_Fuelquantity_VC", 2, 297, 5000 * kPound, 940},
      {"Vintra L_Fuelquantity_VC", 2, 291, -200 * kPound, -30},
  };
  for (const Clamp& c : cases) {
    SCOPED_TRACE(std::string(c.gauge) + " at " + std::to_string(c.token_value));
    Host host(paneltest::real_modules());
    host.sim().set_float(769, 1);
    host.sim().set_float(c.token, c.token_value);
    PlacedGauge& gauge = host.place(c.gauge);
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i < 150; ++i) {
      host.tick();
      lowest = std::min(lowest, gauge.elements[c.element].value);
      highest = std::max(highest, gauge.elements[c.element].value);
    }
    EXPECT_EQ(gauge.elements[c.element].value, c.expected);
    EXPECT_GE(lowest, c.element == 3 ? 0 : -30);
    EXPECT_LE(highest, c.element == 3 ? 100 : 940);
  }
}

struct ExtSide {
  const char* gauge;
  const char* expression;
  const char* other_expression;
  double divisor;
  double fall;
};

void PrintTo(const ExtSide& s, std::ostream* out) { *out << s.gauge; }

class ExtNeedleTest : public ::testing::TestWithParam<ExtSide> {
 protected:
  ExtNeedleTest() : host_(paneltest::real_modules()) {
    host_.sim().set_float(1, 1);
    host_.sim().set_calculator(GetParam().expression, 80);
    host_.sim().set_calculator(GetParam().other_expression, 20);
    host_.place(GetParam().gauge);
  }
  double shown() { return host_.find_gauge(GetParam().gauge)->elements[2].value; }
  Host host_;
};

// With token 1 set the needle damps towards its own side's external tank.
TEST_P(ExtNeedleTest, FollowsItsOwnExternalTank) {
  host_.tick();
  EXPECT_DOUBLE_EQ(shown(), 80 / GetParam().divisor);
  host_.tick(60);
  EXPECT_EQ(shown(), 80);
  host_.sim().set_calculator(GetParam().expression, 150);
  host_.tick(100);
  EXPECT_EQ(shown(), 100);
  host_.sim().set_calculator(GetParam().expression, -5);
  host_.tick(100);
  EXPECT_EQ(shown(), 0);
}

// Without token 1 it falls a fixed step per update to empty, whatever the
// tank holds, and is not evaluated on the way.
TEST_P(ExtNeedleTest, FallsWithoutToken1) {
  host_.tick(60);
  ASSERT_EQ(shown(), 80);
  host_.sim().set_float(1, 0);
  host_.sim().set_calculator(GetParam().expression, 100);
  const double fall = GetParam().fall;
  const int steps = static_cast<int>(std::ceil(80 / fall));
  for (int i = 1; i < steps; ++i) {
    host_.tick();
    ASSERT_NEAR(shown(), 80 - i * fall, 1e-9) << "update " << i;
  }
  host_.tick();
  EXPECT_EQ(shown(), 0);
  host_.tick(3);
  EXPECT_EQ(shown(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothSides, ExtNeedleTest,
    ::testing::Values(ExtSide{"Vintra L_Fuelquantity", "(A:FUEL TANK EXTERNAL1 LEVEL,percent)",
                              "(A:FUEL TANK EXTERNAL2 LEVEL,percent)", 11, 2.5},
                      ExtSide{"Vintra R_Fuelquantity", "(A:FUEL TANK EXTERNAL2 LEVEL,percent)",
                              "(A:FUEL TANK EXTERNAL1 LEVEL,percent)", 12, 2.6}),
    [](const auto& info) { return std::string(info.param.divisor == 11 ? "Left" : "Right"); });

// Without panel power at exactly 1.0 the VC needle falls 30 per update and
// rests at OFF; with power back it climbs again.
TEST(FuelQuantityVc, FallsToOffWithoutPower) {
  for (double power : {0.0, 0.5, 2.0, 1.0000001}) {
    SCOPED_TRACE(power);
    Host host(paneltest::real_modules());
    host.sim().set_float(769, 1);
    host.sim().set_float(297, 300 * kPound);
    PlacedGauge& gauge = host.place("Vintra R_Fuelquantity_VC");
    host.tick(30);
    ASSERT_EQ(gauge.elements[2].value, 300);
    host.sim().set_float(769, power);
    std::vector<double> seen;
    for (int i = 0; i < 13; ++i) {
      host.tick();
      seen.push_back(gauge.elements[2].value);
    }
    EXPECT_EQ(seen,
              (std::vector<double>{270, 240, 210, 180, 150, 120, 90, 60, 30, 0, -30, -30, -30}));
    host.sim().set_float(769, 1);
    host.tick();
    EXPECT_NEAR(gauge.elements[2].value, -30 + 330.0 / 11, 1e-9);
  }
  // From the start without power: straight to OFF.
  Host host(paneltest::real_modules());
  host.sim().set_float(291, 300 * kPound);
  PlacedGauge& gauge = host.place("Vintra L_Fuelquantity_VC");
  host.tick();
  EXPECT_EQ(gauge.elements[2].value, -30);
}

struct LampCase {
  const char* gauge;
  uint32_t element;
  uint32_t token;
  double unit;
  double threshold;
};

void PrintTo(const LampCase& c, std::ostream* out) { *out << c.gauge; }

class LampTest : public ::testing::TestWithParam<LampCase> {
 protected:
  LampTest() : host_(paneltest::real_modules()) {
    // The tank quantities are the test's alone: no aircraft model fills them.
    host_.set_model_enabled(false);
    host_.sim().set_float(769, 1);
    host_.sim().set_float(1, 1);
    host_.place(GetParam().gauge);
  }
  PlacedGauge& gauge() { return *host_.find_gauge(GetParam().gauge); }
  bool lit() { return (gauge().elements[kLamp].element->draw_flags & panel::kDrawHidden) == 0; }
  double shown() { return gauge().elements[GetParam().element].value; }
  Host host_;
};

// Lit at or below the threshold, dark above, compared on the shown value.
TEST_P(LampTest, ThresholdOnTheShownValue) {
  const LampCase& c = GetParam();
  EXPECT_FALSE(lit());  // hidden in the data
  const struct {
    double quantity;
    bool lit;
  } steps[] = {{c.threshold, true},
               {c.threshold + 1e-9, false},
               {0, true},
               {c.threshold, true},
               {c.threshold * 2, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.quantity);
    host_.sim().set_float(c.token, step.quantity * c.unit);
    host_.tick(80);
    ASSERT_EQ(shown(), step.quantity * c.unit / c.unit);
    EXPECT_EQ(lit(), step.lit);
  }
}

// The lamp follows the damped needle, not the token: after a refill it stays
// lit until the needle has climbed past the threshold. The flag is computed
// before the needle moves and shown at the next update, so the lamp shown
// after update k goes with the needle of update k - 2.
TEST_P(LampTest, FollowsTheDampedNeedleTwoUpdatesLate) {
  const LampCase& c = GetParam();
  host_.tick(2);
  ASSERT_TRUE(lit());
  host_.sim().set_float(c.token, c.threshold * 4 * c.unit);
  std::vector<double> needle{0, 0};
  int lit_after_full = 0;
  for (int k = 0; k < 12; ++k) {
    host_.tick();
    needle.push_back(shown());
    const double two_before = needle[needle.size() - 3];
    EXPECT_EQ(lit(), !(two_before > c.threshold)) << "update " << k << ", needle " << two_before;
    lit_after_full += lit();
  }
  EXPECT_GE(lit_after_full, 3);  // several updates lit with the token reading full
  EXPECT_FALSE(lit());
}

// Token 1 at zero keeps the lamp dark even with the tank empty.
TEST_P(LampTest, DarkWithoutToken1) {
  host_.tick(3);
  ASSERT_TRUE(lit());
  host_.sim().set_float(1, 0);
  host_.tick();  // the flag drops in this update and shows in the next
  host_.tick();
  EXPECT_FALSE(lit());
  host_.sim().set_float(1, -2);
  host_.tick(2);
  EXPECT_TRUE(lit());
}

INSTANTIATE_TEST_SUITE_P(
    AllFour, LampTest,
    ::testing::Values(LampCase{"Vintra L_Fuelquantity", 3, 291, kPercent, 19.56},
                      LampCase{"Vintra R_Fuelquantity", 3, 297, kPercent, 19.56},
                      LampCase{"Vintra L_Fuelquantity_VC", 2, 291, kPound, 177},
                      LampCase{"Vintra R_Fuelquantity_VC", 2, 297, kPound, 177}),
    [](const auto& info) {
      std::string name = info.param.gauge + 7;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Each gauge reads only its own side's main tank.
TEST(FuelQuantity, EachSideReadsItsOwnTank) {
  Host host(paneltest::real_modules());
  host.sim().set_float(769, 1);
  host.sim().set_float(291, 50 * kPercent);
  host.sim().set_float(297, 10 * kPercent);
  for (const char* name : {"Vintra L_Fuelquantity", "Vintra R_Fuelquantity",
                           "Vintra L_Fuelquantity_VC", "Vintra R_Fuelquantity_VC"}) {
    host.place(name);
  }
  host.tick(80);
  EXPECT_EQ(host.find_gauge("Vintra L_Fuelquantity")->elements[3].value, 50);
  EXPECT_EQ(host.find_gauge("Vintra R_Fuelquantity")->elements[3].value, 10);
  EXPECT_EQ(host.find_gauge("Vintra L_Fuelquantity_VC")->elements[2].value, 50 * kPercent / kPound);
  EXPECT_EQ(host.find_gauge("Vintra R_Fuelquantity_VC")->elements[2].value, 10 * kPercent / kPound);
}

// Tooltips only, no clickable area: the gauge's help text, the dial's and
// the lamp's.
TEST(FuelQuantity, HelpTextsAndNoClicks) {
  const struct {
    const char* gauge;
    std::vector<uint32_t> ids;
  } cases[] = {
      {"Vintra L_Fuelquantity", {0xab29, 0x3112, 0xab2b}},
      {"Vintra R_Fuelquantity", {0xab2a, 0x3113, 0xab2b}},
      {"Vintra L_Fuelquantity_VC", {0x3112, 0xab2b}},
      {"Vintra R_Fuelquantity_VC", {0x3113, 0xab2b}},
  };
  Host host(paneltest::real_modules());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gauge);
    PlacedGauge& gauge = host.place(c.gauge);
    EXPECT_EQ(host.help_ids(gauge), c.ids);
    EXPECT_TRUE(host.tooltips(gauge).empty());
    EXPECT_FALSE(host.click(gauge, 150, 260));
    EXPECT_FALSE(host.click(gauge, 60, 100));
  }
}

// The annunciator's lamp test lights every LOW LEVEL lamp whatever the
// quantity, provided token 1 is non-zero; when the test ends each lamp goes
// back to its own condition. The annunciator is placed first, so it clears
// the test before the lamps evaluate in the test's last tick; each lamp
// shows its flag from the next update on.
TEST(FuelQuantity, AnnunciatorLampTestLightsEveryLampWhileToken1IsSet) {
  const char* const gauges[] = {"Vintra L_Fuelquantity", "Vintra R_Fuelquantity",
                                "Vintra L_Fuelquantity_VC", "Vintra R_Fuelquantity_VC"};
  using Lamps = std::vector<bool>;  // in the order of `gauges`
  const struct {
    const char* name;
    double token1;
    double left_percent, right_percent;
    Lamps own;  // lit by their own condition
    Lamps in_test;
  } cases[] = {
      {"tanks full", 1, 100, 100, {false, false, false, false}, {true, true, true, true}},
      {"left tanks low", 1, 10, 100, {true, false, true, false}, {true, true, true, true}},
      {"token 1 at zero", 0, 10, 100, {false, false, false, false}, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host host(paneltest::real_modules());
    host.set_model_enabled(false);  // token 1 and the tanks are the test's alone
    host.sim().set_float(769, 1);
    host.sim().set_float(1, c.token1);
    host.sim().set_float(291, c.left_percent * kPercent);
    host.sim().set_float(297, c.right_percent * kPercent);
    PlacedGauge& annunciator = host.place("Vintra annunciator");
    for (const char* name : gauges) host.place(name);
    const auto lamps = [&] {
      Lamps lit;
      for (const char* name : gauges) {
        lit.push_back(
            (host.find_gauge(name)->elements[kLamp].element->draw_flags & panel::kDrawHidden) == 0);
      }
      return lit;
    };
    host.tick(100);  // needles settled, the annunciator's start-up hold over
    ASSERT_EQ(lamps(), c.own);

    ASSERT_TRUE(host.click(annunciator, 78, 30));  // TEST
    host.tick();
    EXPECT_EQ(lamps(), c.own);
    for (int tick = 2; tick <= 33; ++tick) {
      host.tick();
      ASSERT_EQ(lamps(), c.in_test) << "tick " << tick;
    }
    host.tick();
    EXPECT_EQ(lamps(), c.own);
    host.tick(10);
    EXPECT_EQ(lamps(), c.own);
  }
}

}  // namespace
