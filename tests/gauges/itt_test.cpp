// ITT indicators: the start temperature model (power loss and recovery, start
// factors, light-off peak and decay, fuel cut, clamps), the fire warning with
// its settling time and the engine event, and the tooltip, through the real
// module.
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
using paneltest::rankine;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

struct Side {
  const char* gauge;
  const char* tooltip_prefix;
  uint32_t itt;        // degrees Rankine
  uint32_t ng;         // gas generator, percent
  uint32_t condition;  // condition lever
  uint32_t lever;      // power lever
  uint32_t running;    // engine running flag
  uint32_t start_a;
  uint32_t start_b;
  uint32_t guard;  // engine events only while 0
  uint32_t event;
  uint32_t fire_cover;  // the annunciator's FIRE lens cover, hidden while lit
};

void PrintTo(const Side& side, std::ostream* out) { *out << side.gauge; }

const Side kLeft{
    "Vintra L-ITT", "Left ITT Indicator (", 631, 624, 130, 128, 131, 563, 639, 564, 66313, 20};
const Side kRight{
    "Vintra R-ITT", "Right ITT Indicator (", 650, 643, 165, 163, 166, 573, 658, 574, 66314, 19};

// Steps of ITT readings that need not land on their end exactly.
std::vector<double> steps(double from, double to, double by) {
  return paneltest::steps(from, to, by, 1e-9);
}

class IttTest : public ::testing::TestWithParam<Side> {
 protected:
  IttTest() : host_(paneltest::real_modules()) { fresh({GetParam().gauge}); }

  // A freshly loaded module with these gauges, powered, the condition lever
  // at its run detent, everything else at 0.
  void fresh(const std::vector<const char*>& gauges) {
    host_.unload();
    for (const Side* side : {&kLeft, &kRight}) {
      for (uint32_t token : {side->itt, side->ng, side->condition, side->lever, side->running,
                             side->start_a, side->start_b, side->guard}) {
        host_.sim().set_float(token, 0);
      }
      host_.sim().set_float(side->condition, 164);
    }
    host_.sim().set_float(kPanelPower, 1);
    for (const char* gauge : gauges) host_.place(gauge);
  }

  const Side& side() { return GetParam(); }
  void set(uint32_t token, double value) { host_.sim().set_float(token, value); }
  void set_temperature(double celsius) { set(side().itt, rankine(celsius)); }
  double display() { return host_.find_gauge(side().gauge)->elements[1].value; }
  // The degree sign is the one byte 0xB0.
  std::string tooltip(int reading) {
    return side().tooltip_prefix + std::to_string(reading) + " \xB0" + "C)";
  }

  std::vector<double> run(int ticks) {
    std::vector<double> out;
    for (int i = 0; i < ticks; ++i) {
      host_.tick();
      out.push_back(display());
    }
    return out;
  }

  // One tick before light-off (gas generator `ng`) with the start armed.
  void arm(double ng, double lever) {
    set(side().ng, ng);
    set(side().lever, lever);
    set(side().start_a, 1);
    set(side().start_b, 1);
    host_.tick();
  }

  Host host_;
};

TEST_P(IttTest, ShowsTheSimulatorTemperatureInCelsius) {
  // The factor is 0.5555556, not 5/9: 1000 °R is 282.4056 °C, not 282.40556.
  set(side().itt, 1000);
  host_.tick();
  EXPECT_NEAR(display(), 282.4056, 1e-9);
  set(side().ng, 60);
  host_.tick();
  EXPECT_NEAR(display(), 282.4056, 1e-9);
  // A negative temperature is shown as 0.
  set(side().itt, 0);
  host_.tick();
  EXPECT_EQ(display(), 0);
}

TEST_P(IttTest, PowerLossFallsBy30AndRecoveryClimbsBackBy30) {
  struct Loss {
    double power;  // anything but exactly 1.0 is unpowered
    double from;
    std::vector<double> expected;  // down by 30 while above 60, then 0
  };
  const Loss losses[] = {
      {0.0, 700, concat(steps(670, 70, -30), {40, 0, 0})},
      {0.5, 690, concat(steps(660, 60, -30), {0, 0})},
      {2.0, 700, concat(steps(670, 70, -30), {40, 0})},
  };
  for (const Loss& loss : losses) {
    SCOPED_TRACE(loss.power);
    fresh({side().gauge});
    set(side().ng, 60);
    set_temperature(loss.from);
    EXPECT_THAT(run(1), Pointwise(DoubleNear(1e-6), {loss.from}));
    set(kPanelPower, loss.power);
    EXPECT_THAT(run(static_cast<int>(loss.expected.size())),
                Pointwise(DoubleNear(1e-6), loss.expected));
  }
  // Power back while running: up by 30 while at T - 60 or less (690 °C is
  // exact, so 630 climbs once more), then the needle is released and
  // follows T from the next tick.
  set(kPanelPower, 1);
  set_temperature(690);
  EXPECT_THAT(run(24), Pointwise(DoubleNear(1e-9), concat(steps(30, 660, 30), {660, 690})));
  set(kPanelPower, 0);
  run(30);
  set(kPanelPower, 1);
  set_temperature(600);
  EXPECT_THAT(run(21), Pointwise(DoubleNear(1e-6), concat(steps(30, 570, 30), {570, 600})));
  set_temperature(610);
  EXPECT_THAT(run(1), Pointwise(DoubleNear(1e-6), {610.0}));
}

TEST_P(IttTest, PowerBackBeforeLightOffShowsTAndArmsOnlyAfterAnUnarmedTick) {
  // Power back at Ng 5 with the start already armed: the display is T, but
  // the -1 state keeps the start factor from being taken.
  set(kPanelPower, 0);
  run(1);
  set(kPanelPower, 1);
  set_temperature(300);
  arm(5, 0);
  EXPECT_NEAR(display(), 300, 1e-6);
  set(side().ng, 30);
  set(side().running, 1);
  EXPECT_THAT(run(2), Pointwise(DoubleNear(1e-6), {300.0, 300.0}));

  // With one unarmed tick the state is reset and the next arming counts.
  fresh({side().gauge});
  set(kPanelPower, 0);
  run(1);
  set(kPanelPower, 1);
  set_temperature(300);
  set(side().ng, 5);
  run(1);
  arm(5, 0);
  set(side().ng, 30);
  set(side().running, 1);
  EXPECT_THAT(run(1), Pointwise(DoubleNear(1e-6), {600.0}));
}

struct Factor {
  double ng;
  double lever;
  double factor;
};

TEST_P(IttTest, StartFactorFromGasGeneratorAndPowerLever) {
  const Factor cases[] = {
      {2, 0, 2.5},
      {2, 3277, 2.5},
      {3.9, 199, 2.5},
      {4, 3277, 3.0},
      {8, 0, 1.25},
      {5, 199, 2.0},
      {5, 200, 2.0 + 200 / 6554.0},
      {5, 3277, 2.5},
      {10, 100, 1.0},
      {10, 3277, 1.5},
  };
  for (const Factor& c : cases) {
    SCOPED_TRACE(testing::Message() << "Ng " << c.ng << ", lever " << c.lever);
    fresh({side().gauge});
    set_temperature(300);
    arm(c.ng, c.lever);
    EXPECT_NEAR(display(), 300, 1e-6);  // before light-off the display is T
    // Light-off: accelerating with the engine running.
    set(side().ng, 30);
    set(side().running, 1);
    EXPECT_THAT(run(1), Pointwise(DoubleNear(1e-6), {300 * c.factor}));
  }
}

TEST_P(IttTest, FactorOfOneIsRecomputedUntilItArms) {
  set_temperature(400);
  arm(10, 100);  // factor 1.0: not armed yet
  arm(5, 100);   // recomputed: 2.0
  arm(2, 100);   // armed at 2.0 now, not recomputed to 2.5
  set(side().ng, 30);
  set(side().running, 1);
  EXPECT_THAT(run(1), Pointwise(DoubleNear(1e-6), {800.0}));
}

TEST_P(IttTest, LeverAdvancedDuringLightOffRaisesTheFactor) {
  set_temperature(400);
  arm(10, 100);  // factor 1.0
  set(side().ng, 30);
  set(side().running, 1);
  set(side().lever, 3277);  // 3277 / 6554 + 1.5 = 2.0, from the next tick
  EXPECT_THAT(run(2), Pointwise(DoubleNear(1e-6), {400.0, 800.0}));
  // Without the engine running flag at exactly 1.0 the light-off shows T.
  fresh({side().gauge});
  set_temperature(400);
  arm(2, 0);
  set(side().ng, 30);
  set(side().running, 0.5);
  EXPECT_THAT(run(1), Pointwise(DoubleNear(1e-6), {400.0}));
}

TEST_P(IttTest, LightOffPeaksThenDecaysBy5BackToT) {
  set_temperature(400);
  arm(2, 0);  // factor 2.5
  set(side().ng, 60);
  set(side().running, 1);
  EXPECT_THAT(run(2), Pointwise(DoubleNear(1e-6), {1000.0, 1000.0}));
  // The temperature falls: the display passes its peak and decays by 5
  // while 10 or more above T; within 10 the transient ends.
  set_temperature(381);
  EXPECT_THAT(run(117),
              Pointwise(DoubleNear(1e-6), concat(steps(952.5, 387.5, -5), {387.5, 381, 381})));
  // After the transient the needle follows T again.
  set_temperature(420);
  EXPECT_THAT(run(1), Pointwise(DoubleNear(1e-6), {420.0}));
}

TEST_P(IttTest, FuelCutDuringTheTransientAbandonsIt) {
  set_temperature(401);
  arm(2, 0);
  set(side().ng, 60);
  set(side().running, 1);
  EXPECT_THAT(run(1), Pointwise(DoubleNear(1e-6), {1002.5}));
  set(side().condition, 0);
  EXPECT_THAT(run(122),
              Pointwise(DoubleNear(1e-6), concat(steps(997.5, 407.5, -5), {407.5, 401, 401})));

  // Above 1085 a fuel cut does not end the transient.
  fresh({side().gauge});
  set_temperature(440);
  arm(2, 0);
  set(side().ng, 60);
  set(side().running, 1);
  run(1);
  set(side().condition, 0);
  EXPECT_THAT(run(2), Pointwise(DoubleNear(1e-6), {1100.0, 1100.0}));
}

TEST_P(IttTest, DisplayIsHeldAt1200) {
  set_temperature(500);
  arm(2, 0);
  set(side().ng, 60);
  set(side().running, 1);
  EXPECT_THAT(run(2), ElementsAre(1200, 1200));
  EXPECT_EQ(host_.tooltips(*host_.find_gauge(side().gauge)),
            std::vector<std::string>{tooltip(1200)});
}

TEST_P(IttTest, TooltipGivesTheReadingWithTheDegreeSignAsOneByte) {
  PlacedGauge& gauge = *host_.find_gauge(side().gauge);
  EXPECT_EQ(host_.tooltips(gauge), std::vector<std::string>{tooltip(0)});
  set_temperature(560.9);
  run(1);
  EXPECT_EQ(host_.tooltips(gauge), std::vector<std::string>{tooltip(560)});
  EXPECT_TRUE(host_.help_ids(gauge).empty());
}

// The ticks (counted from 1 after the gauges were placed) in which the side's
// engine event was sent, over `ticks` ticks.
std::vector<int> event_ticks(Host& host, uint32_t event, int ticks) {
  std::vector<int> out;
  for (int tick = 1; tick <= ticks; ++tick) {
    const std::size_t before = host.sim().keys().size();
    host.tick();
    for (const paneltest::Key& key : paneltest::keys_since(host, before)) {
      EXPECT_EQ(key, (paneltest::Key{event, 0}));
      out.push_back(tick);
    }
  }
  return out;
}

// Both gauges are placed: the left one keeps the settling count for both.
TEST_P(IttTest, FireWarningAfter18TicksAbove1085OnceSettled) {
  fresh({kLeft.gauge, kRight.gauge});
  set(side().ng, 60);
  set_temperature(1000);
  EXPECT_TRUE(event_ticks(host_, side().event, 180).empty());
  set_temperature(1100);
  // 18 ticks above 1085, then the event from the next tick's service call;
  // the aircraft model then sets the guard, and it is not sent again.
  EXPECT_THAT(event_ticks(host_, side().event, 30), ElementsAre(19));
  EXPECT_EQ(host_.sim().number(side().guard), 1);
  const auto& keys = host_.sim().keys();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().via, KeyVia::Trigger);
  EXPECT_EQ(host_.gauge_name(keys.back().gauge), side().gauge);
}

// The left gauge counts its pre-update calls to 180; the right gauge, placed
// after it, may act in the same tick the count gets there, the left one from
// the next.
TEST_P(IttTest, NoFireWarningBeforeTheLeftGaugeHasRun180Ticks) {
  fresh({kLeft.gauge, kRight.gauge});
  host_.set_model_enabled(false);
  set(side().ng, 60);
  set_temperature(1000);
  host_.tick(100);
  set_temperature(1100);  // at 18 and more from tick 119 on
  const std::vector<int> ticks = event_ticks(host_, side().event, 100);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front() + 100, side().itt == kLeft.itt ? 181 : 180);
  EXPECT_EQ(ticks.back() + 100, 200);
  EXPECT_EQ(ticks.size(), ticks.back() - ticks.front() + 1u);
}

// The fire warning is raised whatever the guard reads; the annunciator shows
// it on the side's FIRE light and keeps it lit.
TEST_P(IttTest, FireWarningLightsTheAnnunciatorsFireLight) {
  fresh({"Vintra annunciator", kLeft.gauge, kRight.gauge});
  set(side().guard, 1);
  set(side().ng, 60);
  set_temperature(1000);
  host_.tick(180);
  PlacedGauge& annunciator = *host_.find_gauge("Vintra annunciator");
  auto lit = [&](uint32_t cover) {
    return (annunciator.elements[cover].element->draw_flags & panel::kDrawHidden) != 0;
  };
  const uint32_t other_cover =
      side().fire_cover == kLeft.fire_cover ? kRight.fire_cover : kLeft.fire_cover;
  set_temperature(1100);
  host_.tick(19);  // raised in the 19th tick, after the annunciator's turn
  EXPECT_FALSE(lit(side().fire_cover));
  host_.tick();
  EXPECT_TRUE(lit(side().fire_cover));
  EXPECT_FALSE(lit(other_cover));
  EXPECT_TRUE(paneltest::keys_since(host_, 0, 66313, 66314).empty());
  set_temperature(15);
  host_.tick(200);
  EXPECT_TRUE(lit(side().fire_cover));
}

TEST_P(IttTest, EngineEventEveryTickWhileTheGuardReads0) {
  fresh({kLeft.gauge, kRight.gauge});
  host_.set_model_enabled(false);
  set(side().ng, 60);
  set_temperature(1000);
  host_.tick(180);
  set_temperature(1100);
  EXPECT_THAT(event_ticks(host_, side().event, 22), ElementsAre(19, 20, 21, 22));
  set(side().guard, 1);
  EXPECT_TRUE(event_ticks(host_, side().event, 5).empty());
  set(side().guard, 0);
  EXPECT_EQ(event_ticks(host_, side().event, 5).size(), 5u);
}

// The over-temperature count is signed 8-bit: hot from the start it passes
// 127, wraps to -128 and stays below 18 until it has climbed back (skipping 0
// where -1 releases it), so the settled gauge sends its event only while the
// count stands between 18 and 127.
TEST(IttFireWarning, CountWrapsRoundIn8Bits) {
  Host host(paneltest::real_modules());
  host.set_model_enabled(false);
  host.sim().set_float(kPanelPower, 1);
  host.sim().set_float(kLeft.condition, 164);
  host.sim().set_float(kLeft.ng, 60);
  host.sim().set_float(kLeft.itt, rankine(1100));
  host.place(kLeft.gauge);
  const std::vector<int> ticks = event_ticks(host, kLeft.event, 520);
  ASSERT_EQ(ticks.size(), 110u);
  EXPECT_EQ(ticks.front(), 274);
  EXPECT_EQ(ticks.back(), 383);
}

TEST(IttFireWarning, RightGaugeAloneNeverRaisesIt) {
  Host host(paneltest::real_modules());
  host.set_model_enabled(false);
  host.sim().set_float(kPanelPower, 1);
  host.sim().set_float(kRight.condition, 164);
  host.sim().set_float(kRight.ng, 60);
  host.sim().set_float(kRight.itt, rankine(1150));
  host.place(kRight.gauge);
  EXPECT_TRUE(event_ticks(host, kRight.event, 600).empty());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, IttTest, ::testing::Values(kLeft, kRight),
                         [](const auto& info) {
                           return std::string(info.param.itt == 631 ? "Left" : "Right");
                         });

}  // namespace
