// Speed card: the eleven lines from the total weight with their formulas and
// floors, when the weight is read, the tooltip and the close box.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;

constexpr const char* kWeight = "(A:Total Weight,kg)";

class SpeedCardTest : public ::testing::Test {
 protected:
  SpeedCardTest() : host_(paneltest::real_modules()) {}

  // Places the card with the simulator's weight at `w`.
  PlacedGauge& place(double w) {
    host_.sim().set_calculator(kWeight, w);
    return host_.place("Speed Card");
  }

  // Line L (1 to 11) is element 12 − L.
  static const ElementState& line(const PlacedGauge& card, int l) { return card.elements[12 - l]; }
  static std::string text(const PlacedGauge& card, int l) { return line(card, l).element->text; }

  void engines(double left, double right) {
    host_.sim().set_float(131, left);
    host_.sim().set_float(166, right);
  }

  Host host_;
};

TEST_F(SpeedCardTest, CheckTable) {
  struct Row {
    double w;
    std::array<const char*, 11> lines;  // L8 with both engines running
    const char* climb_otherwise;
  };
  const Row rows[] = {
      {3000,
       {"60.0", "54.8", "51.7", "69.3", "72.0", "69.3", "69.3", "86.4", "78.0", "71.3", "69.3"},
       "77.2"},
      {3700,
       {"67.0", "61.3", "57.6", "75.4", "80.4", "69.3", "73.5", "89.4", "87.1", "79.7", "74.9"},
       "84.4"},
      {4350,
       {"72.7", "67.3", "63.1", "82.2", "87.2", "75.8", "80.0", "92.1", "94.5", "87.5", "82.0"},
       "91.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.w);
    host_.unload();
    PlacedGauge& card = place(row.w);
    engines(1, 1);
    host_.tick(2);  // lines taken from other lines follow a tick later
    for (int l = 1; l <= 11; ++l) {
      SCOPED_TRACE(l);
      EXPECT_EQ(text(card, l), row.lines[l - 1]);
      EXPECT_NEAR(line(card, l).value, std::stod(row.lines[l - 1]), 0.05);
    }
    engines(1, 0.5);
    host_.tick();
    EXPECT_EQ(text(card, 8), row.climb_otherwise);
  }
  EXPECT_TRUE(host_.sim().keys().empty());
}

TEST_F(SpeedCardTest, FormulaBoundaries) {
  struct Boundary {
    double w;
    int line;
    double value;
  };
  const Boundary cases[] = {
      {3700, 1, 0.01 * 3700 + 30},
      {3700.1, 1, 0.00876923076923077 * 3700.1 + 34.5538461538461},
      {3200, 4, 69.3},
      {3200.5, 4, 1.2 * (0.01 * 3200.5 + 30) - 5},
      {3775, 6, 69.3},
      {3776, 6, 1.2 * (0.0092258064516129 * 3776 + 27.1677419354839) - 5},
      {3275, 7, 69.3},
      {3276, 7, 0.00995348837209303 * 3276 + 36.7023255813953},
      {1000, 9, 69.3},
      {1000, 10, 69.3},
      {1000, 11, 69.3},
      {2000, 9, 69.3},  // 1.3 × 50 = 65
      {2500, 9, 1.3 * (0.01 * 2500 + 30)},
  };
  for (const Boundary& c : cases) {
    SCOPED_TRACE(testing::Message() << "W " << c.w << " line " << c.line);
    host_.unload();
    PlacedGauge& card = place(c.w);
    host_.tick(2);
    EXPECT_DOUBLE_EQ(line(card, c.line).value, c.value);
  }
}

TEST_F(SpeedCardTest, ClimbSpeedWantsBothEnginesAtExactlyOne) {
  PlacedGauge& card = place(4350);
  for (auto [left, right, text] : std::vector<std::tuple<double, double, std::string>>{
           {1, 1, "92.1"}, {1, 0.5, "91.1"}, {0, 1, "91.1"}, {2, 2, "91.1"}, {1, 1, "92.1"}}) {
    engines(left, right);
    host_.tick();
    EXPECT_EQ(SpeedCardTest::text(card, 8), text);
  }
}

TEST_F(SpeedCardTest, WeightIsReadAtStartAndWhileToken5IsExactly59) {
  PlacedGauge& card = place(3000);
  EXPECT_EQ(host_.tooltips(card), std::vector<std::string>{"Total Weight: 3000 kg"});
  host_.sim().set_calculator(kWeight, 4350.9);
  host_.sim().set_float(5, 58.9999);
  host_.tick(3);
  EXPECT_EQ(text(card, 1), "60.0");
  EXPECT_EQ(host_.tooltips(card), std::vector<std::string>{"Total Weight: 3000 kg"});
  host_.sim().set_float(5, 59);
  host_.tick();
  EXPECT_EQ(host_.tooltips(card), std::vector<std::string>{"Total Weight: 4350 kg"});
  EXPECT_EQ(text(card, 1), "72.7");
  // Line 1 comes last in the chain: the others see the new weight, and the
  // lines taken from line 1 its new value, a tick later.
  EXPECT_EQ(text(card, 2), "54.8");
  EXPECT_EQ(text(card, 5), "72.0");
  EXPECT_EQ(text(card, 9), "78.0");
  host_.tick();
  EXPECT_EQ(text(card, 2), "67.3");
  EXPECT_EQ(text(card, 5), "87.2");
  EXPECT_EQ(text(card, 9), "94.5");
  // Token 5 back off 59: the weight stays.
  host_.sim().set_float(5, 0);
  host_.sim().set_calculator(kWeight, 3000);
  host_.tick(2);
  EXPECT_EQ(text(card, 1), "72.7");
}

TEST_F(SpeedCardTest, CloseBoxSendsThePanelWindowEvent) {
  PlacedGauge& card = place(4350);
  host_.click(card, 200, 10);
  EXPECT_TRUE(host_.sim().keys().empty());
  host_.click(card, 220, 10);
  host_.click(card, 240, 25);
  EXPECT_EQ(paneltest::keys_since(host_, 0), (std::vector<Key>{{66506, 10003}, {66506, 10003}}));
  EXPECT_TRUE(host_.sounds().empty());
}

TEST_F(SpeedCardTest, NumbersStayInTheirBufferAtAnyWeight) {
  PlacedGauge& card = place(1e300);
  host_.tick(2);
  const std::string text = SpeedCardTest::text(card, 2);
  EXPECT_EQ(text.size(), Host::kTextCapacity - 1);
  EXPECT_EQ(text.substr(0, 5), "92258");
}

}  // namespace

namespace {

// Every line reads as printf's "%2.1f" of the value it returned, through a
// run of weights that changes and comes back (a line is printed again only
// when its value changed), halves that round either way, zero of either sign,
// NaN, infinities and numbers far wider than the buffer.
TEST_F(SpeedCardTest, EveryLineReadsAsPrintfOfItsValue) {
  PlacedGauge& card = place(4350);
  host_.sim().set_float(5, 59);
  const double weights[] = {4350,     3000,      4350, 4350.05, 3700.25, 3700.35,  0,
                            -0.0,     -4000,     1e20, 1e300,   -1e300,  NAN,      -NAN,
                            INFINITY, -INFINITY, 4350, 4350,    2e3,     1234.5678};
  for (const double w : weights) {
    host_.sim().set_calculator(kWeight, w);
    for (int tick = 0; tick < 2; ++tick) {
      host_.tick();
      for (int l = 1; l <= 11; ++l) {
        char expected[Host::kTextCapacity];
        std::snprintf(expected, sizeof expected, "%2.1f", line(card, l).value);
        SCOPED_TRACE(testing::Message() << "W " << w << " line " << l);
        EXPECT_EQ(text(card, l), expected);
      }
    }
  }
}

}  // namespace
