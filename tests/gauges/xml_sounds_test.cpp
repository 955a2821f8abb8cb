// Variable-driven sounds: the snapshot at the first phase 4, one switch click
// for every change of a watched token's whole-number value, in the order of
// the watch list.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;

constexpr const char* kGauge = "Vintra XML sounds";
constexpr const char* kClick = "sound\\qmrt_rsw_cl2.wav";
const std::vector<uint32_t> kWatched = {14,  10,  368, 619, 11,  621, 13, 905,
                                        141, 904, 565, 575, 364, 740, 848};

class XmlSoundsTest : public ::testing::Test {
 protected:
  XmlSoundsTest() : host_(paneltest::real_modules()) {}

  // Clicks during the next `ticks` ticks, one count per tick.
  std::vector<int> clicks(int ticks) {
    std::vector<int> out;
    for (int i = 0; i < ticks; ++i) {
      const std::size_t from = host_.sounds().size();
      host_.tick();
      int n = 0;
      for (std::size_t s = from; s < host_.sounds().size(); ++s) {
        EXPECT_EQ(host_.sounds()[s].name, kClick);
        ++n;
      }
      out.push_back(n);
    }
    return out;
  }

  Host host_;
};

TEST_F(XmlSoundsTest, SnapshotAtPlacingThenOneClickPerChange) {
  host_.sim().set_float(14, 1);
  host_.sim().set_float(848, -7);
  host_.place(kGauge);
  EXPECT_TRUE(host_.sounds().empty());
  EXPECT_EQ(clicks(3), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(host_.help_ids(*host_.find_gauge(kGauge)).empty());

  for (uint32_t token : kWatched) {
    SCOPED_TRACE(token);
    const double was = host_.sim().number(token);
    host_.sim().set_float(token, was + 1);
    EXPECT_EQ(clicks(2), (std::vector<int>{1, 0}));
    host_.sim().set_float(token, was);
    EXPECT_EQ(clicks(2), (std::vector<int>{1, 0}));
  }
  host_.sim().set_float(12, 1);  // not watched
  host_.sim().set_float(367, 1);
  EXPECT_EQ(clicks(1), std::vector<int>{0});

  // Changes in one tick click once each.
  for (uint32_t token : {10u, 13u, 364u, 740u}) host_.sim().set_float(token, 5);
  EXPECT_EQ(clicks(2), (std::vector<int>{4, 0}));
}

// The stored value is the truncation towards zero: a value with a fractional
// part differs from it at every tick and clicks every tick; a whole value
// stops the clicking, silently when it equals the truncation already stored.
TEST_F(XmlSoundsTest, FractionalValuesClickEveryTick) {
  struct Step {
    double value;
    std::vector<int> clicks;
  };
  const Step steps[] = {
      {1.5, {1, 1, 1}},
      {2.0, {1, 0, 0}},
      {2.7, {1, 1}},
      {2.0, {0, 0}},  // 2.7 was stored as 2
      {-3.7, {1, 1}},
      {-3.0, {0}},  // stored as -3, not -4
      {std::numeric_limits<double>::quiet_NaN(), {1, 1}},
      {1e300, {1, 1}},  // beyond 32 bits: never equal to what can be stored
      {0, {1, 0}},
  };
  host_.place(kGauge);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.value);
    host_.sim().set_float(619, step.value);
    EXPECT_EQ(clicks(static_cast<int>(step.clicks.size())), step.clicks);
  }
}

// Phase 6 before the first phase 4 does nothing; a later phase 4 (a panel
// reload) keeps the first snapshot, so a change made meanwhile clicks once at
// the next tick.
TEST_F(XmlSoundsTest, NothingBeforeTheFirstSnapshotWhichAReloadKeeps) {
  panel::GaugeHeader* header = nullptr;
  for (panel::GaugeHeader* g : host_.load_module("Vintra_V2").gauges()) {
    if (std::string(g->name) == kGauge) header = g;
  }
  ASSERT_NE(header, nullptr);
  host_.sim().set_float(14, 1);
  host_.call_module([&] { header->gauge_callback(header, panel::kPhasePreUpdate, 0); });
  EXPECT_TRUE(host_.sounds().empty());

  host_.place(kGauge);  // snapshot: 14 at 1
  EXPECT_EQ(clicks(1), std::vector<int>{0});
  host_.sim().set_float(14, 0);
  host_.call_module([&] { header->gauge_callback(header, panel::kPhasePreInitialize, 0); });
  EXPECT_EQ(clicks(2), (std::vector<int>{1, 0}));
}

}  // namespace
