// Gas generator speed indicators: the needle with and without panel power,
// the tooltip, and the hold of the condition lever at its run detent, through
// the real module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
using ::testing::ElementsAre;
using ::testing::Pointwise;

struct Side {
  const char* gauge;
  const char* tooltip_prefix;
  uint32_t ng;
  uint32_t condition;
  uint32_t condition_event;
  const char* itt_gauge;  // refreshes the shared condition-lever record
};

void PrintTo(const Side& side, std::ostream* out) { *out << side.gauge; }

const Side kLeft{"Vintra L-NG", "Left Ng Indicator (", 624, 130, 65919, "Vintra L-ITT"};
const Side kRight{"Vintra R-NG", "Right Ng Indicator (", 643, 165, 65920, "Vintra R-ITT"};

class NgTest : public ::testing::TestWithParam<Side> {
 protected:
  NgTest() : host_(paneltest::real_modules()) {}

  const Side& side() { return GetParam(); }
  void set(uint32_t token, double value) { host_.sim().set_float(token, value); }
  double display() { return host_.find_gauge(side().gauge)->elements[1].value; }

  std::vector<double> run(int ticks) {
    std::vector<double> out;
    for (int i = 0; i < ticks; ++i) {
      host_.tick();
      out.push_back(display());
    }
    return out;
  }

  Host host_;
};

TEST_P(NgTest, FollowsTheGasGeneratorWhilePowered) {
  set(kPanelPower, 1);
  set(side().ng, 63.7);
  host_.place(side().gauge);
  EXPECT_THAT(run(1), ElementsAre(63.7));
  EXPECT_EQ(host_.tooltips(*host_.find_gauge(side().gauge)),
            std::vector<std::string>{std::string(side().tooltip_prefix) + "63 percent RPM)"});
  EXPECT_TRUE(host_.help_ids(*host_.find_gauge(side().gauge)).empty());
}

TEST_P(NgTest, SinksBy5ToItsStopWithoutPowerAndClimbsBackBy5) {
  // Anything but exactly 1.0 is unpowered.
  for (double power : {0.0, 0.5, 2.0}) {
    SCOPED_TRACE(power);
    host_.unload();
    set(kPanelPower, power);
    set(side().ng, 70);
    host_.place(side().gauge);
    // Unpowered from the start: from 0 to the stop at -2 in one tick.
    EXPECT_THAT(run(2), ElementsAre(-2, -2));
    // Power back: up by 5 while v - 5 is above the display; the tick it is
    // not, the needle is released and follows v from the next tick.
    set(kPanelPower, 1);
    EXPECT_THAT(run(16), Pointwise(DoubleNear(1e-9), concat(steps(3, 68, 5), {68, 70})));
    // Power lost at 70: down by 5 to -5, held at -2.
    set(kPanelPower, power);
    EXPECT_THAT(run(16), Pointwise(DoubleNear(1e-9), concat(steps(65, 0, -5), {-2, -2})));
  }
}

TEST_P(NgTest, HoldsTheConditionLeverAtItsRunDetent) {
  struct Case {
    double lever;
    bool model;
    int ticks;
    std::vector<paneltest::Key> keys;
  };
  const paneltest::Key hold{side().condition_event, 164};
  const Case cases[] = {
      // The aircraft model moves the lever, and the hold settles.
      {200, true, 5, {hold}},
      // Without it the lever stays above the detent: 164 every tick.
      {200, false, 4, {hold, hold, hold}},
      {164.5, false, 2, {hold}},
      {164, false, 5, {}},
      {0, false, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lever " << c.lever << (c.model ? ", model" : ""));
    host_.unload();
    host_.set_model_enabled(c.model);
    set(kPanelPower, 1);
    set(side().condition, c.lever);
    // The Ng gauge reads the record the ITT needle refreshed the tick before.
    host_.place(side().gauge);
    host_.place(side().itt_gauge);
    const std::size_t before = host_.sim().keys().size();
    host_.tick(c.ticks);
    EXPECT_EQ(paneltest::keys_since(host_, before, 65919, 65920), c.keys);
    for (std::size_t i = before; i < host_.sim().keys().size(); ++i) {
      EXPECT_EQ(host_.sim().keys()[i].via, KeyVia::Post);
    }
  }
  EXPECT_EQ(host_.sim().number(side().condition), 0);
  host_.set_model_enabled(true);
  set(side().condition, 200);
  host_.tick(3);
  EXPECT_EQ(host_.sim().number(side().condition), 164);
}

TEST_P(NgTest, NothingIsSentWhileTheRecordIsNeverRefreshed) {
  set(kPanelPower, 1);
  set(side().condition, 200);
  host_.place(side().gauge);
  host_.tick(10);
  EXPECT_TRUE(host_.sim().keys().empty());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, NgTest, ::testing::Values(kLeft, kRight),
                         [](const auto& info) {
                           return std::string(info.param.ng == 624 ? "Left" : "Right");
                         });

}  // namespace
