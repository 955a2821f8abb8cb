// Propeller RPM indicators: the readout's winding rules, its text and the
// tooltip, through the real module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::concat;
using paneltest::steps;

struct Side {
  const char* gauge;
  uint32_t rpm_token;
  uint32_t engine_token;
  uint32_t creep_token;
  const char* tooltip_prefix;
};

void PrintTo(const Side& side, std::ostream* out) { *out << side.gauge; }

const Side kLeft{"Vintra L-RPM", 700, 131, 401, "Left Prop RPM Indicator ("};
const Side kRight{"Vintra R-RPM", 708, 166, 440, "Right Prop RPM Indicator ("};

class RpmTest : public ::testing::TestWithParam<Side> {
 protected:
  RpmTest() : host_(paneltest::real_modules()) { host_.place(GetParam().gauge); }

  PlacedGauge& gauge() { return *host_.find_gauge(GetParam().gauge); }

  // Brings the readout to `value` in one tick (at 400 RPM or more it follows
  // the simulator at once; below, it settles at once with the engine running
  // and the readout within 50 above).
  void start_at(double value) {
    if (value >= 400) {
      host_.sim().set_float(GetParam().rpm_token, value);
      host_.tick();
      return;
    }
    host_.sim().set_float(GetParam().rpm_token, 400);
    host_.tick();
    host_.sim().set_float(GetParam().engine_token, 1);
    host_.sim().set_float(GetParam().rpm_token, value);
    host_.tick();
    ASSERT_EQ(readout(), value);
  }

  double readout() { return gauge().elements[2].value; }

  // The readouts of `ticks` ticks with the given simulator values.
  std::vector<double> run(double rpm, double engine, double creep, int ticks) {
    host_.sim().set_float(GetParam().rpm_token, rpm);
    host_.sim().set_float(GetParam().engine_token, engine);
    host_.sim().set_float(GetParam().creep_token, creep);
    std::vector<double> out;
    for (int i = 0; i < ticks; ++i) {
      host_.tick();
      out.push_back(readout());
    }
    return out;
  }

  Host host_;
};

TEST_P(RpmTest, ReadsTheSimulatorAtOrAbove400AndTruncates) {
  EXPECT_EQ(run(1850.9, 0, 0, 1), std::vector<double>{1850});
  EXPECT_EQ(run(400, 0, 0, 1), std::vector<double>{400});
  start_at(100);
  EXPECT_EQ(run(2000, 0, 0, 1), std::vector<double>{2000});
}

struct Winding {
  const char* name;
  double start;
  double rpm;
  double engine;
  double creep;
  std::vector<double> expected;
};

TEST_P(RpmTest, WindsTowardsTheSimulatorBelow400) {
  const Winding cases[] = {
      {"falls by 50 to 0 while above 50", 1200, 0, 0, 0, concat(steps(1150, 50, -50), {0, 0})},
      {"engine running: up by 50", 0, 300, 1, 0, concat(steps(50, 250, 50), {300, 300})},
      {"creeping: up by 5", 0, 300, 0, 1, concat(steps(5, 295, 5), {300, 300})},
      {"neither: down by 10", 300, 200, 0, 0, concat(steps(290, 210, -10), {200, 200})},
      {"engine running: a fall is followed at once", 300, 200, 1, 0, {200, 200}},
      {"creeping: a fall is followed at once", 300, 200, 0, 1, {200}},
      {"neither: a rise is followed at once", 100, 300, 0, 0, {300}},
      {"engine flag only needs to be non-zero", 0, 120, -3, 0, {50, 100, 120}},
      {"creep token must be above zero", 300, 200, 0, -1, {290}},
  };
  for (const Winding& c : cases) {
    SCOPED_TRACE(c.name);
    host_.unload();  // a fresh module: the readout starts at 0
    host_.place(GetParam().gauge);
    if (c.start > 0) start_at(c.start);
    EXPECT_EQ(run(c.rpm, c.engine, c.creep, static_cast<int>(c.expected.size())), c.expected);
  }
}

TEST_P(RpmTest, TextIsTheReadoutWithAtLeastFourDigits) {
  // The string element comes before the needle in the chain, so its text
  // shows the readout of the tick before.
  for (auto [rpm, text] : std::vector<std::pair<double, std::string>>{
           {1850, "1850"}, {600, "0600"}, {12345, "12345"}, {400, "0400"}}) {
    run(rpm, 0, 0, 2);
    EXPECT_STREQ(gauge().elements[1].element->text, text.c_str());
    EXPECT_EQ(gauge().elements[1].value, rpm);
  }
  run(0, 0, 0, 10);  // 400 falls to 0
  EXPECT_STREQ(gauge().elements[1].element->text, "0000");
}

// The module makes the digits itself: every reading it can hold reads as
// printf's "%04d" prints it.
TEST_P(RpmTest, TextOfEveryReadingIsWhatPrintfPrints) {
  std::vector<int> readings(400);
  for (int r = 0; r < 400; ++r) readings[r] = 399 - r;  // wound down through 0 to 399
  for (int r = 400; r <= 65535; ++r) readings.push_back(r);
  start_at(399);
  for (int reading : readings) {
    // A running engine's readout follows a fall at once; the text shows the
    // readout of the tick before.
    run(reading, 1, 0, 2);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04d", reading);
    ASSERT_STREQ(gauge().elements[1].element->text, expected) << reading;
  }
}

// The text is printed again only when the reading changes, so it must still
// be right when the reading holds while its buffer was written over or the
// host gave the element a new one (as it does when the elements are
// installed again).
TEST_P(RpmTest, TextStaysRightWhileTheReadingHolds) {
  panel::Element& element = *gauge().elements[1].element;
  run(1850, 0, 0, 3);
  ASSERT_STREQ(element.text, "1850");
  for (const char* scribble : {"", "1851", "18500", "1850x"}) {
    SCOPED_TRACE(scribble);
    std::strcpy(element.text, scribble);
    run(1850, 0, 0, 1);
    EXPECT_STREQ(element.text, "1850");
  }
  char* const host_buffer = element.text;
  std::vector<char> fresh(Host::kTextCapacity, '\0');
  element.text = fresh.data();
  run(1850, 0, 0, 1);
  EXPECT_STREQ(fresh.data(), "1850");
  element.text = host_buffer;
  run(1849, 0, 0, 2);
  EXPECT_STREQ(element.text, "1849");
}

TEST_P(RpmTest, TooltipGivesTheReadout) {
  EXPECT_EQ(host_.tooltips(gauge()),
            std::vector<std::string>{std::string(GetParam().tooltip_prefix) + "0 RPM)"});
  run(1850.9, 0, 0, 1);
  EXPECT_EQ(host_.tooltips(gauge()),
            std::vector<std::string>{std::string(GetParam().tooltip_prefix) + "1850 RPM)"});
  EXPECT_TRUE(host_.help_ids(gauge()).empty());
}

// The readout is kept in 16 bits but never wraps: steps down stop at 0, a
// negative target gives 0, a value beyond 65535 holds there, NaN gives 0.
TEST_P(RpmTest, ReadoutStaysWithinItsSixteenBits) {
  start_at(30);
  EXPECT_EQ(run(-100, 0, 0, 2), (std::vector<double>{0, 0}));
  start_at(10);
  EXPECT_EQ(run(-30, 0, 0, 1), std::vector<double>{0});
  EXPECT_EQ(run(70000, 0, 0, 1), std::vector<double>{65535});
  EXPECT_EQ(run(1e300, 0, 0, 1), std::vector<double>{65535});
  EXPECT_EQ(run(std::numeric_limits<double>::quiet_NaN(), 1, 0, 1), std::vector<double>{0});
  EXPECT_EQ(run(-std::numeric_limits<double>::infinity(), 0, 0, 1), std::vector<double>{0});
}

TEST_P(RpmTest, ReadsOnlyItsOwnSidesTokens) {
  const Side& other = GetParam().rpm_token == kLeft.rpm_token ? kRight : kLeft;
  host_.sim().set_float(other.rpm_token, 1500);
  host_.sim().set_float(other.engine_token, 1);
  host_.sim().set_float(other.creep_token, 1);
  host_.tick();
  EXPECT_EQ(readout(), 0);
  EXPECT_EQ(run(300, 0, 0, 1), std::vector<double>{300});
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RpmTest, ::testing::Values(kLeft, kRight),
                         [](const auto& info) {
                           return std::string(info.param.rpm_token == 700 ? "Left" : "Right");
                         });

}  // namespace
