// Fuel flow and torque indicators: the fuel-flow glide, snap and clamps, the
// torque needle with and without panel power, the over-torque watch with its
// sound, latch and engine event, and the tooltips, through the real module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::concat;
using paneltest::kPanelPower;
using paneltest::steps;
using ::testing::DoubleNear;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Pointwise;

// Readings of element 1 of `gauge` over `ticks` ticks.
std::vector<double> run(Host& host, const char* gauge, int ticks) {
  std::vector<double> out;
  for (int i = 0; i < ticks; ++i) {
    host.tick();
    out.push_back(host.find_gauge(gauge)->elements[1].value);
  }
  return out;
}

struct FuelFlowSide {
  const char* gauge;
  const char* tooltip_prefix;
  uint32_t token;
};

void PrintTo(const FuelFlowSide& side, std::ostream* out) { *out << side.gauge; }

class FuelFlowTest : public ::testing::TestWithParam<FuelFlowSide> {
 protected:
  FuelFlowTest() : host_(paneltest::real_modules()) { host_.place(GetParam().gauge); }

  std::vector<double> run_at(double v, int ticks) {
    host_.sim().set_float(GetParam().token, v);
    return run(host_, GetParam().gauge, ticks);
  }

  Host host_;
};

TEST_P(FuelFlowTest, GlidesByOneEleventhOfTheGapAndSnapsWithin3) {
  const std::vector<double> d = run_at(300, 51);
  EXPECT_NEAR(d[0], 300.0 / 11, 1e-9);                          // 27.27
  EXPECT_NEAR(d[1], 300 - 300 * std::pow(10.0 / 11, 2), 1e-9);  // 52.07
  // After 49 glides the gap is 2.81, below 3: the next tick snaps to v.
  EXPECT_NEAR(d[48], 300 - 300 * std::pow(10.0 / 11, 49), 1e-9);
  EXPECT_EQ(d[49], 300);
  EXPECT_EQ(d[50], 300);
  EXPECT_EQ(host_.tooltips(*host_.find_gauge(GetParam().gauge)),
            std::vector<std::string>{std::string(GetParam().tooltip_prefix) + "300 LBS/h)"});
}

TEST_P(FuelFlowTest, SnapsOnlyStrictlyWithin3) {
  struct Case {
    double v;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {2.9, {2.9, 2.9}},
      {3, {3.0 / 11, 3}},  // a gap of exactly 3 glides
      {-2.9, {0, 0}},      // snapped, then held at 0
      {-3, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    host_.unload();
    host_.place(GetParam().gauge);
    EXPECT_THAT(run_at(c.v, 2), Pointwise(DoubleNear(1e-12), c.expected));
  }
}

TEST_P(FuelFlowTest, StaysWithin0And500) {
  std::vector<double> d = run_at(600, 40);
  EXPECT_LT(d[17], 500);
  EXPECT_THAT(std::vector<double>(d.begin() + 18, d.end()), Each(500));
  d = run_at(-5, 80);
  EXPECT_GT(d[40], 0);
  EXPECT_THAT(std::vector<double>(d.begin() + 60, d.end()), Each(0));
  for (double value : d) EXPECT_GE(value, 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothEngines, FuelFlowTest,
    ::testing::Values(FuelFlowSide{"Vintra L-FF", "Left Fuel Flow Indicator (", 421},
                      FuelFlowSide{"Vintra R-FF", "Right Fuel Flow Indicator (", 460}),
    [](const auto& info) { return std::string(info.param.token == 421 ? "Left" : "Right"); });

struct TorqueSide {
  const char* gauge;
  const char* tooltip_prefix;
  uint32_t token;
  uint32_t guard;
  uint32_t event;
};

void PrintTo(const TorqueSide& side, std::ostream* out) { *out << side.gauge; }

const TorqueSide kLeftTorque{"Vintra L-Torque", "Left Torque Indicator (", 140, 564, 66313};
const TorqueSide kRightTorque{"Vintra R-Torque", "Right Torque Indicator (", 175, 574, 66314};

constexpr const char* kOverTorqueSound = "Sound\\smblylnd.wav";

class TorqueTest : public ::testing::TestWithParam<TorqueSide> {
 protected:
  TorqueTest() : host_(paneltest::real_modules()) {
    host_.sim().set_float(kPanelPower, 1);
    host_.place(GetParam().gauge);
  }

  const TorqueSide& side() { return GetParam(); }
  void set(uint32_t token, double value) { host_.sim().set_float(token, value); }
  std::vector<double> run_at(double v, int ticks) {
    set(side().token, v);
    return run(host_, side().gauge, ticks);
  }

  // What one tick did: the engine events and the sounds it sent.
  struct Tick {
    std::size_t keys = 0;
    std::size_t sounds = 0;
  };
  Tick tick() {
    const std::size_t keys = host_.sim().keys().size();
    const std::size_t sounds = host_.sounds().size();
    host_.tick();
    for (const paneltest::Key& key : paneltest::keys_since(host_, keys)) {
      EXPECT_EQ(key, (paneltest::Key{side().event, 0}));
    }
    for (std::size_t i = sounds; i < host_.sounds().size(); ++i) {
      EXPECT_EQ(host_.sounds()[i].name, kOverTorqueSound);
      EXPECT_TRUE(host_.sounds()[i].found.has_value());
    }
    return {host_.sim().keys().size() - keys, host_.sounds().size() - sounds};
  }
  // Ticks until the first sound, or 0 when none came within `limit`.
  int ticks_to_sound(int limit) {
    for (int n = 1; n <= limit; ++n) {
      const Tick t = tick();
      EXPECT_EQ(t.keys, 0u) << "tick " << n;
      if (t.sounds != 0) return n;
    }
    return 0;
  }

  Host host_;
};

TEST_P(TorqueTest, SinksBy35WithoutPowerAndClimbsBackBy35) {
  for (double power : {0.0, 0.5, 2.0}) {
    SCOPED_TRACE(power);
    host_.unload();
    set(kPanelPower, 1);
    host_.place(side().gauge);
    EXPECT_THAT(run_at(1000, 1), ElementsAre(1000));
    set(kPanelPower, power);
    EXPECT_THAT(run_at(1000, 33),
                Pointwise(DoubleNear(1e-9), concat(steps(965, -85, -35), {-100, -100})));
    EXPECT_EQ(host_.tooltips(*host_.find_gauge(side().gauge)),
              std::vector<std::string>{std::string(side().tooltip_prefix) + "-100 LB FT)"});
    // Power back: up by 35 while v - 35 is above the display, then released.
    set(kPanelPower, 1);
    EXPECT_THAT(run_at(800, 27),
                Pointwise(DoubleNear(1e-9), concat(steps(-65, 775, 35), {775, 800})));
    EXPECT_THAT(run_at(612.5, 1), ElementsAre(612.5));
  }
}

TEST_P(TorqueTest, OverTorqueReachesItsLimitThenLatches) {
  const bool left = side().token == kLeftTorque.token;
  // The limit is K / (torque - 1400) ticks: K 54000 left, 48600 right.
  const std::vector<std::pair<double, int>> cases =
      left ? std::vector<std::pair<double, int>>{{1500, 540}, {1800, 135}, {7000, 10}}
           : std::vector<std::pair<double, int>>{{1500, 486}, {1800, 122}, {7000, 9}};
  for (auto [torque, ticks] : cases) {
    SCOPED_TRACE(torque);
    host_.unload();
    host_.set_model_enabled(false);
    host_.place(side().gauge);
    set(side().token, torque);
    // The sound plays on the tick after the last counted one...
    EXPECT_EQ(ticks_to_sound(ticks + 1), ticks + 1);
    // ...and the engine event follows from the next tick, every tick, while
    // the guard reads 0; the sound does not play again.
    for (int i = 0; i < 4; ++i) {
      const Tick t = tick();
      EXPECT_EQ(t.keys, 1u);
      EXPECT_EQ(t.sounds, 0u);
    }
    set(side().guard, 1);
    EXPECT_EQ(tick().keys, 0u);
    set(side().guard, 0);
    // A latched over-torque is not cleared at or below 1400.
    set(side().token, 1000);
    EXPECT_EQ(tick().keys, 1u);
    EXPECT_EQ(tick().keys, 1u);
  }
  const auto& keys = host_.sim().keys();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().via, KeyVia::Trigger);
}

TEST_P(TorqueTest, ExcursionEndingAt1400IsForgotten) {
  set(side().token, 1500);
  host_.tick(300);
  set(side().token, 1400);
  host_.tick();
  set(side().token, 1500);
  const int limit = side().token == kLeftTorque.token ? 540 : 486;
  EXPECT_EQ(ticks_to_sound(limit + 1), limit + 1);
  // Exactly 1400 never counts.
  host_.unload();
  host_.place(side().gauge);
  set(side().token, 1400);
  EXPECT_EQ(ticks_to_sound(3000), 0);
}

TEST_P(TorqueTest, TooltipGivesTheReading) {
  run_at(1234.9, 1);
  EXPECT_EQ(host_.tooltips(*host_.find_gauge(side().gauge)),
            std::vector<std::string>{std::string(side().tooltip_prefix) + "1234 LB FT)"});
  EXPECT_TRUE(host_.help_ids(*host_.find_gauge(side().gauge)).empty());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, TorqueTest, ::testing::Values(kLeftTorque, kRightTorque),
                         [](const auto& info) {
                           return std::string(info.param.token == 140 ? "Left" : "Right");
                         });

}  // namespace
