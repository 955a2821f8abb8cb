// `panelhost profile`: each gauge's cost per tick and the host's share, and
// the parts adding up to the tick.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/panel/tick_profile.h"
#include "support.h"

namespace {

using namespace panelhost;

TEST(Profile, EveryGaugeOfThePanelOnceAndThePartsAddUpToTheTick) {
  Host host(paneltest::real_modules());
  std::ifstream in(PANEL_SOURCE_DIR "/examples/panel.cfg");
  PanelConfig config;
  std::string error;
  ASSERT_TRUE(parse_panel_config(in, config, error)) << error;
  place_panel(host, config);
  const uint64_t before = host.ticks();

  const TickProfile profile = profile_ticks(host, 2000);
  EXPECT_EQ(host.ticks() - before, 2000u);
  std::multiset<std::string> names, placed;
  double shares = profile.host.share;
  for (const PartCost& gauge : profile.gauges) {
    names.insert(gauge.name);
    shares += gauge.share;
    EXPECT_LE(gauge.median, gauge.p99) << gauge.name;
  }
  for (const auto& gauge : host.gauges()) placed.insert(gauge->name);
  EXPECT_EQ(names, placed);
  EXPECT_EQ(names.size(), 35u);
  for (std::size_t i = 1; i < profile.gauges.size(); ++i) {
    EXPECT_GE(profile.gauges[i - 1].mean, profile.gauges[i].mean);  // costliest first
  }
  // The parts follow each other through the tick: together they are the
  // tick but for the call into it.
  EXPECT_GE(profile.parts_covered, 0.9);
  EXPECT_LE(profile.parts_covered, 1.0);
  EXPECT_LE(shares, 1.0 + 1e-9);
  EXPECT_NEAR(shares, profile.parts_mean / profile.tick.mean, 1e-9);

  std::ostringstream table;
  print_profile(table, profile);
  for (const std::string& name : placed) EXPECT_NE(table.str().find(name + " "), std::string::npos);
  EXPECT_NE(table.str().find("host: aircraft model, sound device"), std::string::npos);
}

}  // namespace
