// Aileron trim: the drag strip, the wheel steps, the centre reset, the
// token-60 gate, the tooltip and the pointer that follows token 785.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;

class AileronTrimTest : public ::testing::Test {
 protected:
  AileronTrimTest() : host_(paneltest::real_modules()), gauge_(host_.place("Aileron Trim")) {
    host_.sim().set_float(60, 1);
  }

  // The tooltip's number: the trim angle times 1000, truncated.
  std::string shown() {
    const std::vector<std::string> tips = host_.tooltips(gauge_);
    EXPECT_EQ(tips.size(), 1u);
    const std::string prefix = "Aileron Trim Angle (";
    const std::string suffix = " Percent)";
    if (tips.empty() || tips[0].rfind(prefix, 0) != 0) return "?";
    return tips[0].substr(prefix.size(), tips[0].size() - prefix.size() - suffix.size());
  }

  void wheel(bool up, int steps) {
    for (int i = 0; i < steps; ++i) host_.wheel(gauge_, up ? 50 : 10, 10, up);
  }

  Host host_;
  PlacedGauge& gauge_;
};

TEST_F(AileronTrimTest, DragStripSetsTheAngleFromThePointerWithinTheLimits) {
  EXPECT_EQ(shown(), "0");
  struct Drag {
    int x;
    const char* shown;
  };
  // x = 0 gives −0.218 before the clamp; x = 37 about +0.00299.
  const Drag drags[] = {{0, "-174"}, {7, "-174"}, {37, "2"},  {36, "-2"},
                        {66, "174"}, {73, "174"}, {20, "-98"}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.x);
    host_.drag(gauge_, 5, 30, d.x, 30, 3);
    EXPECT_EQ(shown(), d.shown);
  }
  host_.click(gauge_, 0, 40);  // a click on the strip sets it too
  EXPECT_EQ(shown(), "-174");
}

TEST_F(AileronTrimTest, WheelStepsWithoutClampAfterTheAddition) {
  wheel(true, 100);
  EXPECT_EQ(shown(), "174");  // 100 steps sum to just below 0.174533
  wheel(true, 1);
  EXPECT_EQ(shown(), "176");  // so one more is taken
  wheel(true, 5);
  EXPECT_EQ(shown(), "176");
  wheel(false, 1);
  EXPECT_EQ(shown(), "174");
  host_.drag(gauge_, 5, 30, 0, 30, 1);  // −0.174533 exactly: no step further down
  wheel(false, 3);
  EXPECT_EQ(shown(), "-174");
  wheel(true, 1);
  EXPECT_EQ(shown(), "-172");
}

TEST_F(AileronTrimTest, AreasGoByTheirActions) {
  wheel(true, 10);
  host_.click(gauge_, 10, 10);  // the left half takes only the wheel
  host_.click(gauge_, 50, 10);
  EXPECT_EQ(shown(), "17");
  host_.wheel(gauge_, 36, 10, true);   // between the halves
  host_.wheel(gauge_, 10, 30, false);  // over the strip: the left half's wheel
  EXPECT_EQ(shown(), "15");
  host_.click(gauge_, 36, 10);  // centre
  EXPECT_EQ(shown(), "0");
  EXPECT_TRUE(host_.sim().keys().empty());
  EXPECT_TRUE(host_.sounds().empty());
}

TEST_F(AileronTrimTest, NothingChangesWhileToken60IsNotAboveZero) {
  host_.drag(gauge_, 5, 30, 66, 30, 2);
  for (double gate : {0.0, -1.0}) {
    host_.sim().set_float(60, gate);
    host_.drag(gauge_, 5, 30, 0, 30, 2);
    wheel(false, 3);
    host_.click(gauge_, 36, 10);
    EXPECT_EQ(shown(), "174");
  }
  host_.sim().set_float(60, 0.001);
  host_.click(gauge_, 36, 10);
  EXPECT_EQ(shown(), "0");
}

TEST_F(AileronTrimTest, PointerFollowsToken785Only) {
  host_.sim().set_float(785, 0.1);
  host_.tick();
  EXPECT_EQ(gauge_.elements[1].value, 0.1);
  EXPECT_EQ(gauge_.elements[1].element->source.scale, 185.0);
  host_.drag(gauge_, 5, 30, 66, 30, 2);
  host_.tick();
  EXPECT_EQ(gauge_.elements[1].value, 0.1);
  EXPECT_EQ(gauge_.elements[1].value_y, 0);
}

}  // namespace
