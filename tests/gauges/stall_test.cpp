// Stall warning lamp: lit by a stall or the annunciator's lamp test, provided
// its own token 1 reads non-zero; shown at the service call after the update
// that decides it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;

constexpr const char* kStall = "Vintra stall";
constexpr const char* kAnnunciator = "Vintra annunciator";
constexpr uint32_t kLamp = 1;

bool lit(Host& host) {
  return (host.find_gauge(kStall)->elements[kLamp].element->draw_flags & panel::kDrawHidden) == 0;
}

TEST(StallTest, LampFollowsTheStallTokenAndItsOwnToken1) {
  struct Case {
    const char* name;
    double stall;   // token 67
    double token1;  // the lamp's own element token
    bool lit;
  };
  const Case cases[] = {
      {"no stall", 0.0, 1, false},
      {"stall", 1, 1, true},
      {"any non-zero stall value", -0.25, 1, true},
      {"stall, token 1 at 0.0", 1, 0.0, false},
      {"token 1 any non-zero value", 1, 1e-9, true},
  };
  Host host(paneltest::real_modules());
  host.place(kStall);
  EXPECT_FALSE(lit(host));  // hidden in the data
  EXPECT_EQ(host.help_ids(*host.find_gauge(kStall)), std::vector<uint32_t>{0xab8e});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.sim().set_float(67, c.stall);
    host.sim().set_float(1, c.token1);
    host.tick();  // decided in the update, after this tick's service call
    host.tick();
    EXPECT_EQ(lit(host), c.lit);
    host.sim().set_float(67, 0.0);
    host.tick(2);
    EXPECT_FALSE(lit(host));
  }
}

TEST(StallTest, ShownAtTheServiceCallAfterTheUpdate) {
  Host host(paneltest::real_modules());
  host.place(kStall);
  host.sim().set_float(1, 1);
  host.sim().set_float(67, 1);
  host.tick();
  EXPECT_FALSE(lit(host));
  host.tick();
  EXPECT_TRUE(lit(host));
  host.sim().set_float(67, 0);
  host.tick();
  EXPECT_TRUE(lit(host));
  host.tick();
  EXPECT_FALSE(lit(host));
  EXPECT_TRUE(host.sounds().empty());
}

// The annunciator's lamp test lights the lamp without a stall (but not while
// token 1 reads 0.0); at the end of the test it goes back to the stall token.
TEST(StallTest, LampTestLightsTheLamp) {
  for (double token1 : {1.0, 0.0}) {
    SCOPED_TRACE(token1);
    Host host(paneltest::real_modules());
    PlacedGauge& annunciator = host.place(kAnnunciator);
    host.place(kStall);
    host.sim().set_float(1, token1);
    host.tick(3);
    EXPECT_FALSE(lit(host));
    host.click(annunciator, 78, 30);  // TEST
    host.tick(2);
    EXPECT_EQ(lit(host), token1 != 0);
    host.tick(30);  // the annunciator's 32nd lit call
    EXPECT_EQ(lit(host), token1 != 0);
    host.tick();  // the test ends before the lamp's update sees it
    EXPECT_EQ(lit(host), token1 != 0);
    host.tick();
    EXPECT_FALSE(lit(host));
  }
}

}  // namespace
