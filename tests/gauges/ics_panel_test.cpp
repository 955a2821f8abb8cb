// Intercom control panel: lit buttons from their tokens and token 876, the
// start-up reset, the VHF pair and the other five buttons' events and click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;

struct Button {
  int number;
  uint32_t token;
  uint32_t dark, lit;  // element indices
  int x;               // a point inside its area
};
const Button kButtons[] = {
    {1, 874, 13, 14, 60}, {2, 875, 11, 12, 110}, {3, 879, 3, 4, 160}, {4, 880, 1, 2, 210},
    {5, 877, 9, 10, 260}, {6, 878, 7, 8, 310},   {7, 881, 5, 6, 360},
};
constexpr uint32_t kBothVhf = 876;

bool hidden(const PlacedGauge& gauge, uint32_t index) {
  return (gauge.elements[index].element->draw_flags & panel::kDrawHidden) != 0;
}

class IcsPanelTest : public ::testing::Test {
 protected:
  IcsPanelTest() : host_(paneltest::real_modules()), gauge_(host_.place("ICS Control Panel")) {}

  // The numbers of the lit buttons, checking that each button shows exactly
  // one of its two images.
  std::string lit() const {
    std::string out;
    for (const Button& b : kButtons) {
      EXPECT_NE(hidden(gauge_, b.dark), hidden(gauge_, b.lit)) << b.number;
      if (!hidden(gauge_, b.lit)) out += std::to_string(b.number);
    }
    return out;
  }

  // Sets the selection tokens and lets two ticks pass (the lit flags are
  // taken in the element updates, the images follow at the next tick).
  void select(const std::vector<uint32_t>& on) {
    for (const Button& b : kButtons) host_.sim().set_float(b.token, 0);
    host_.sim().set_float(kBothVhf, 0);
    for (uint32_t token : on) host_.sim().set_float(token, 1);
    host_.tick(2);
  }

  struct Clicked {
    std::vector<Key> keys;
    bool sound;
  };
  Clicked click(int button) {
    const std::size_t keys = host_.sim().keys().size();
    const std::size_t sounds = host_.sounds().size();
    host_.click(gauge_, kButtons[button - 1].x, 50);
    return {paneltest::keys_since(host_, keys), host_.sounds().size() > sounds};
  }

  Host host_;
  PlacedGauge& gauge_;
};

TEST_F(IcsPanelTest, StartsDarkAndSwitchesEverySelectionOffOnceAtTheFirstTick) {
  EXPECT_EQ(lit(), "");
  EXPECT_EQ(host_.help_ids(gauge_), (std::vector<uint32_t>{0xa722, 0x3150, 0x324c, 0x324d, 0x3250,
                                                           0xab1b, 0xaa57, 0xa722}));
  host_.tick();
  EXPECT_EQ(
      paneltest::keys_since(host_, 0),
      (std::vector<Key>{
          {66463, 0}, {66464, 0}, {65847, 0}, {65848, 0}, {65849, 0}, {65851, 0}, {66478, 0}}));
  host_.tick(5);
  EXPECT_EQ(host_.sim().keys().size(), 7u);
  EXPECT_TRUE(host_.sounds().empty());
}

TEST_F(IcsPanelTest, EachButtonIsLitByItsOwnTokenAndBothVhfByToken876) {
  for (const Button& b : kButtons) {
    SCOPED_TRACE(b.number);
    select({b.token});
    EXPECT_EQ(lit(), std::to_string(b.number));
  }
  select({kBothVhf});
  EXPECT_EQ(lit(), "12");
  select({kBothVhf, 874, 880});
  EXPECT_EQ(lit(), "124");
  select({});
  EXPECT_EQ(lit(), "");
  // The images follow the flags of the tick before.
  host_.sim().set_float(881, -0.5);
  host_.tick();
  EXPECT_EQ(lit(), "");
  host_.tick();
  EXPECT_EQ(lit(), "7");
}

TEST_F(IcsPanelTest, VhfPairClicks) {
  struct Case {
    std::vector<uint32_t> on;
    int button;
    std::vector<Key> keys;
    bool sound;
  };
  const Case cases[] = {
      {{}, 1, {{66463, 1}}, true},
      {{}, 2, {{66464, 1}}, true},
      {{875}, 1, {{66466, 1}}, true},  // joins the lit one
      {{874}, 2, {{66466, 1}}, true},
      {{874, 875}, 1, {{66464, 1}, {66466, 0}}, true},  // leaves the other
      {{kBothVhf}, 2, {{66463, 1}, {66466, 0}}, true},
      {{874}, 1, {{66463, 0}}, false},  // the only lit one: deselected, no click
      {{875}, 2, {{66464, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << " with " << c.on.size());
    select(c.on);
    const Clicked clicked = click(c.button);
    EXPECT_EQ(clicked.keys, c.keys);
    EXPECT_EQ(clicked.sound, c.sound);
  }
  ASSERT_FALSE(host_.sounds().empty());
  EXPECT_EQ(host_.sounds().back().name, "Sound\\dfd_audiopanel.wav");
  EXPECT_TRUE(host_.sounds().back().found.has_value());
}

TEST_F(IcsPanelTest, SourceButtonClicks) {
  struct Case {
    int button;
    std::vector<Key> on, off;
  };
  const Case cases[] = {
      {3, {{65849, 1}}, {{65849, 0}, {66470, 0}}},
      {4, {{65851, 1}}, {{65851, 0}, {66476, 0}}},
      {5, {{65847, 1}}, {{66468, 0}, {65847, 0}}},
      {6, {{65848, 1}}, {{66472, 0}, {65848, 0}}},
      {7, {{66478, 1}}, {{66478, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    select({});
    Clicked clicked = click(c.button);
    EXPECT_EQ(clicked.keys, c.on);
    EXPECT_TRUE(clicked.sound);
    // The click changes no flag itself: a second click sends the same.
    EXPECT_EQ(click(c.button).keys, c.on);
    select({kButtons[c.button - 1].token});
    clicked = click(c.button);
    EXPECT_EQ(clicked.keys, c.off);
    EXPECT_TRUE(clicked.sound);
  }
  const std::size_t keys = host_.sim().keys().size();
  host_.click(gauge_, 45, 50);  // between the areas
  host_.click(gauge_, 420, 50);
  EXPECT_EQ(host_.sim().keys().size(), keys);
}

}  // namespace
