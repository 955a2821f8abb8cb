// Throttle quadrant: the lever strips and the values they send, the power
// lever pictures with the dead-band detent and the reverse lockout, the
// propeller levers' hold and hand-back, and the condition levers' gate and
// detents, through the real module; beside the annunciator, feathering on
// a lit oil-pressure light and the BETA lights under a lockout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;
using Keys = std::vector<Key>;

constexpr const char* kThrottle = "Vintra Throttle";

// Element indices of the quadrant.
constexpr uint32_t kRightCondition = 1, kLeftCondition = 2, kRightProp = 3, kLeftProp = 4;
constexpr uint32_t kRightLower = 5, kLeftLower = 6, kRightUpper = 7, kLeftUpper = 8;
constexpr uint32_t kRightForward = 9, kLeftForward = 10;

// Drag strips in list order.
enum Strip {
  kBothForward,
  kLeftForwardStrip,
  kRightForwardStrip,
  kBothUpper,
  kLeftUpperStrip,
  kRightUpperStrip,
  kBothLower,
  kLeftLowerStrip,
  kRightLowerStrip,
  kBothProps,
  kLeftPropStrip,
  kRightPropStrip,
  kLeftConditionStrip,
  kRightConditionStrip,
  kStripCount,
};

enum class Image { Forward, Upper, Lower, NotExactlyOne };

class ThrottleTest : public ::testing::Test {
 protected:
  ThrottleTest() : host_(paneltest::real_modules()) { host_.place(kThrottle); }

  PlacedGauge& gauge() { return *host_.find_gauge(kThrottle); }
  bool hidden(uint32_t index) {
    return (gauge().elements[index].element->draw_flags & panel::kDrawHidden) != 0;
  }
  double x(uint32_t index) { return gauge().elements[index].value; }
  double y(uint32_t index) { return gauge().elements[index].value_y; }
  double token(uint32_t id) { return host_.sim().number(id); }
  void set(uint32_t id, double value) { host_.sim().set_float(id, value); }

  // Which of a power lever's three images is shown.
  Image shown(uint32_t forward, uint32_t upper, uint32_t lower) {
    const int count = !hidden(forward) + !hidden(upper) + !hidden(lower);
    if (count != 1) return Image::NotExactlyOne;
    return !hidden(forward) ? Image::Forward : !hidden(upper) ? Image::Upper : Image::Lower;
  }

  Keys tick(int count = 1) {
    const std::size_t mark = host_.sim().keys().size();
    host_.tick(count);
    return paneltest::keys_since(host_, mark);
  }
  Keys click(int32_t px, int32_t py) {
    const std::size_t mark = host_.sim().keys().size();
    EXPECT_TRUE(host_.click(gauge(), px, py)) << px << "," << py;
    return paneltest::keys_since(host_, mark);
  }
  Keys drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const std::size_t mark = host_.sim().keys().size();
    EXPECT_TRUE(host_.drag(gauge(), x1, y1, x2, y2, 4));
    return paneltest::keys_since(host_, mark);
  }

  // The quadrant posts every key event it sends.
  bool all_posted() {
    return std::all_of(host_.sim().keys().begin(), host_.sim().keys().end(),
                       [](const KeyEventRecord& key) { return key.via == KeyVia::Post; });
  }

  const MouseNode& strip(Strip which) {
    int n = 0;
    for (const MouseNode& node : gauge().mouse.nodes()) {
      if (node.rect->kind == panel::MouseKind::Child && n++ == which) return node;
    }
    throw std::runtime_error("no such strip");
  }

  // Calls a strip's handler with the pointer at fraction f of the strip's
  // height, on a copy of its area 100 pixels high, so that y / h is exactly f.
  Keys at_fraction(Strip which, double f) {
    panel::MouseRect area = *strip(which).rect;
    area.box.height = 100;
    panel::PointerRecord pointer{
        .x = 0, .y = static_cast<int32_t>(std::lround(f * 100)), .host_word = 0, .area = &area};
    const std::size_t mark = host_.sim().keys().size();
    host_.call_module([&] { area.handler(&pointer, area.mouse_flags); });
    return paneltest::keys_since(host_, mark);
  }

  Host host_;
};

TEST_F(ThrottleTest, ElementsAreTheLeverSliders) {
  struct Row {
    uint32_t bitmap;
    int32_t x, y;
    uint32_t flags;
    uint32_t x_token;
    double x_scale;
    uint32_t y_token;
    double y_scale;
  };
  const Row rows[] = {
      {1090, 0, 0, 0x4003, 0, 0, 0, 0},
      {2026, 408, 220, 0x4003, 165, -10.0, 165, -0.6},
      {2020, 323, 220, 0x4003, 130, 12.0, 130, -0.6},
      {2014, 264, 232, 0x4003, 0, 0, 164, -0.012},
      {2008, 202, 232, 0x4003, 0, 0, 129, -0.012},
      {2002, 113, 190, 0x40004003, 0, 0, 163, -0.038},
      {1096, 24, 190, 0x40004003, 0, 0, 128, -0.038},
      {2002, 113, 225, 0x40004003, 0, 0, 163, -0.01171},
      {1096, 24, 225, 0x40004003, 0, 0, 128, -0.01171},
      {2002, 113, 190, 0x4003, 0, 0, 163, -0.0116},
      {1096, 24, 190, 0x4003, 0, 0, 128, -0.0116},
  };
  ASSERT_EQ(gauge().elements.size(), std::size(rows));
  EXPECT_EQ(gauge().header->default_width_mm, 155u);
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const panel::Element& e = *gauge().elements[i].element;
    EXPECT_EQ(e.kind, i == 0 ? panel::ElementKind::Static : panel::ElementKind::Slider);
    EXPECT_EQ(e.resource_id, static_cast<int32_t>(rows[i].bitmap));
    EXPECT_EQ(e.position.x, rows[i].x);
    EXPECT_EQ(e.position.y, rows[i].y);
    EXPECT_EQ(e.draw_flags, rows[i].flags);
    EXPECT_EQ(e.failure, nullptr);
    EXPECT_EQ(e.source.token.id, rows[i].x_token);
    EXPECT_EQ(e.source.scale, rows[i].x_scale);
    EXPECT_EQ(e.source.update != nullptr, rows[i].x_token != 0);
    EXPECT_EQ(e.source_y.token.id, rows[i].y_token);
    EXPECT_EQ(e.source_y.scale, rows[i].y_scale);
    EXPECT_EQ(e.source_y.update != nullptr, i != 0);
  }
}

// Clicking each strip sends its event with the value for that pixel, and the
// aircraft model moves the levers it names.
TEST_F(ThrottleTest, EveryStripSetsItsLevers) {
  tick();  // the propeller levers take the simulator's setting, so their strips drive it
  struct Row {
    const char* strip;
    int32_t px, py;
    int32_t cursor;
    Key key;
    std::vector<uint32_t> tokens;
  };
  const Row rows[] = {
      {"both forward, top", 100, 0, 5, {65697, 16384}, {128, 163}},
      {"left forward, top", 40, 0, 1, {65820, 16384}, {128}},
      {"right forward, top", 150, 0, 1, {65821, 16384}, {163}},
      {"both upper reverse, 33 of 67", 100, 277, 1, {65697, -1162}, {128, 163}},
      {"left upper reverse", 40, 277, 1, {65820, -1162}, {128}},
      {"right upper reverse", 150, 277, 1, {65821, -1162}, {163}},
      {"both lower reverse, halfway", 100, 376, 2, {65697, -3640}, {128, 163}},
      {"left lower reverse", 40, 376, 2, {65820, -3640}, {128}},
      {"right lower reverse", 150, 376, 2, {65821, -3640}, {163}},
      {"both propellers, halfway", 260, 210, 5, {65767, 4602}, {129, 164}},
      {"left propeller", 220, 210, 5, {65923, 4096}, {129}},
      {"right propeller", 300, 210, 5, {65924, 4096}, {164}},
      {"left condition, a fifth down", 340, 164, 5, {65919, 131}, {130}},
      {"right condition", 420, 164, 5, {65920, 131}, {165}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.strip);
    for (uint32_t t : {128, 163, 129, 164, 130, 165}) set(t, 7);
    const MouseNode* hit = gauge().mouse.hit(row.px, row.py, panel::kMouseLeftSingle);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->rect->cursor, row.cursor);
    EXPECT_EQ(hit->rect->mouse_flags, 0x20800000u);
    EXPECT_EQ(click(row.px, row.py), Keys{row.key});
    for (uint32_t t : {128, 163, 129, 164, 130, 165}) {
      const bool moved = std::find(row.tokens.begin(), row.tokens.end(), t) != row.tokens.end();
      EXPECT_EQ(token(t), moved ? row.key.value : 7) << "token " << t;
    }
  }
  // Between the forward strips there is no strip.
  EXPECT_FALSE(host_.click(gauge(), 91, 100));
  EXPECT_FALSE(host_.click(gauge(), 127, 100));
  EXPECT_EQ(host_.help_ids(gauge()), (std::vector<uint32_t>{0xab6d, 0x31a0, 0x31a1, 0x31a2, 0xab6c,
                                                            0x3198, 0x3199, 0x319a, 0xad05}));
  EXPECT_TRUE(host_.tooltips(gauge()).empty());
  EXPECT_TRUE(all_posted());
}

TEST_F(ThrottleTest, StripValuesAtPointerFractions) {
  tick();
  struct Row {
    Strip strip;
    double f;
    Key key;
  };
  const Row rows[] = {
      // Forward: full power in the top tenth, idle in the bottom tenth.
      {kLeftForwardStrip, 0.05, {65820, 16384}},
      {kLeftForwardStrip, 0.3, {65820, 12288}},
      {kLeftForwardStrip, 0.5, {65820, 8192}},
      {kLeftForwardStrip, 0.95, {65820, 0}},
      {kBothForward, 0.5, {65697, 8192}},
      // Upper reverse: −315 to −2360.
      {kLeftUpperStrip, 0.1, {65820, -315}},
      {kLeftUpperStrip, 0.5, {65820, -1180}},
      {kLeftUpperStrip, 1.0, {65820, -2360}},
      {kLeftUpperStrip, 1.5, {65820, -2360}},
      {kRightUpperStrip, 0.5, {65821, -1180}},
      // Lower reverse: −2361 down to −4920, the bottom fifth −4918.
      {kLeftLowerStrip, 0.1, {65820, -2361}},
      {kLeftLowerStrip, 0.2, {65820, -2361}},
      {kLeftLowerStrip, 0.5, {65820, -3640}},  // −3640.5
      {kLeftLowerStrip, 0.79, {65820, -4877}},
      {kLeftLowerStrip, 0.8, {65820, -4918}},
      {kLeftLowerStrip, 0.9, {65820, -4918}},
      {kBothLower, 0.5, {65697, -3640}},
      // Side propeller strips: 12288 at the top to feather at the bottom.
      {kLeftPropStrip, 0.0, {65923, 12288}},
      {kLeftPropStrip, 0.75, {65923, 0}},
      {kLeftPropStrip, 1.0, {65923, -4096}},
      {kLeftPropStrip, -0.5, {65923, 16384}},
      {kRightPropStrip, 1.5, {65924, -4096}},
      // The middle propeller strip is steeper.
      {kBothProps, 0.0, {65767, 16384}},
      {kBothProps, 0.5, {65767, 4602}},  // 4602.5
      {kBothProps, 1.0, {65767, -4096}},
      // Condition: run above 144, cut-off below 0.
      {kLeftConditionStrip, 0.0, {65919, 164}},
      {kLeftConditionStrip, 0.1, {65919, 164}},  // 148.4
      {kLeftConditionStrip, 0.2, {65919, 131}},
      {kLeftConditionStrip, 0.99, {65919, 0}},
      {kLeftConditionStrip, 1.5, {65919, 0}},
      {kRightConditionStrip, -0.5, {65920, 164}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "strip " << row.strip << " at " << row.f);
    EXPECT_EQ(at_fraction(row.strip, row.f), Keys{row.key});
  }
}

// The same rules on both sides.
struct Side {
  const char* name;
  uint32_t power_token;
  uint32_t power_event;
  uint32_t forward, upper, lower;
  Strip forward_strip, upper_strip, lower_strip;
  int32_t power_x;  // inside the side's power lever strips
  uint32_t prop_token;
  uint32_t prop_event;
  uint32_t prop_element;
  Strip prop_strip;
  uint32_t condition_token;
  uint32_t condition_event;
  uint32_t condition_element;
  Strip condition_strip;
  int32_t prop_x;  // inside the side's propeller strip
  // The side's lights on the annunciator: OIL LO PRESS from its oil pressure
  // token, BETA from its beta token; each lit while its cover is hidden.
  uint32_t oil_token, oil_cover;
  uint32_t beta_token, beta_cover;
};

void PrintTo(const Side& side, std::ostream* out) { *out << side.name; }

const Side kLeftSide{.name = "Left",
                     .power_token = 128,
                     .power_event = 65820,
                     .forward = kLeftForward,
                     .upper = kLeftUpper,
                     .lower = kLeftLower,
                     .forward_strip = kLeftForwardStrip,
                     .upper_strip = kLeftUpperStrip,
                     .lower_strip = kLeftLowerStrip,
                     .power_x = 40,
                     .prop_token = 129,
                     .prop_event = 65923,
                     .prop_element = kLeftProp,
                     .prop_strip = kLeftPropStrip,
                     .condition_token = 130,
                     .condition_event = 65919,
                     .condition_element = kLeftCondition,
                     .condition_strip = kLeftConditionStrip,
                     .prop_x = 220,
                     .oil_token = 148,
                     .oil_cover = 18,
                     .beta_token = 703,
                     .beta_cover = 22};
const Side kRightSide{.name = "Right",
                      .power_token = 163,
                      .power_event = 65821,
                      .forward = kRightForward,
                      .upper = kRightUpper,
                      .lower = kRightLower,
                      .forward_strip = kRightForwardStrip,
                      .upper_strip = kRightUpperStrip,
                      .lower_strip = kRightLowerStrip,
                      .power_x = 150,
                      .prop_token = 164,
                      .prop_event = 65924,
                      .prop_element = kRightProp,
                      .prop_strip = kRightPropStrip,
                      .condition_token = 165,
                      .condition_event = 65920,
                      .condition_element = kRightCondition,
                      .condition_strip = kRightConditionStrip,
                      .prop_x = 300,
                      .oil_token = 183,
                      .oil_cover = 17,
                      .beta_token = 711,
                      .beta_cover = 21};

class SideTest : public ThrottleTest, public ::testing::WithParamInterface<Side> {
 protected:
  const Side& side() { return GetParam(); }
  const Side& other() { return side().power_token == 128 ? kRightSide : kLeftSide; }
  Image picture() { return shown(side().forward, side().upper, side().lower); }
  Image other_picture() { return shown(other().forward, other().upper, other().lower); }
  void lever(double value) { set(side().power_token, value); }
  Key power(int32_t value) { return {side().power_event, value}; }

  // Reverse at `position`, then token 61 above 102 until the lever is parked.
  void lock_out_at(double position) {
    lever(position);
    tick();
    set(61, 103);
    ASSERT_EQ(tick(), Keys{});           // capture
    ASSERT_EQ(tick(), Keys{power(-1)});  // park
    ASSERT_EQ(token(side().power_token), -1);
  }
};

TEST_P(SideTest, ShowsOneImageForEachRange) {
  host_.set_model_enabled(false);
  struct Row {
    double lever;
    Image image;
    double forward, upper, lower;
  };
  const Row rows[] = {
      {16384, Image::Forward, 16384, 0, -2361}, {0, Image::Forward, 0, 0, -2361},
      {-100, Image::Upper, 0, 0, -2361},        {-315, Image::Upper, 0, -315, -2361},
      {-2360, Image::Upper, 0, -2360, -2361},   {-2361, Image::Lower, 0, -2360, -2361},
      {-4920, Image::Lower, 0, -2360, -4920},   {1, Image::Forward, 1, 0, -2361},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lever);
    lever(row.lever);
    tick();
    EXPECT_EQ(picture(), row.image);
    EXPECT_EQ(y(side().forward), row.forward);
    EXPECT_EQ(y(side().upper), row.upper);
    EXPECT_EQ(y(side().lower), row.lower);
    EXPECT_EQ(other_picture(), Image::Forward);
  }
}

TEST_P(SideTest, DeadBandDetentSendsMinus315EveryTickUntilTheLeverLeavesTheBand) {
  host_.set_model_enabled(false);
  for (double in_band : {-0.5, -100.0, -314.99}) {
    SCOPED_TRACE(in_band);
    lever(in_band);
    EXPECT_EQ(tick(3), (Keys{power(-315), power(-315), power(-315)}));
  }
  for (double outside : {-315.0, -1000.0, 0.0, 100.0}) {
    SCOPED_TRACE(outside);
    lever(outside);
    EXPECT_EQ(tick(3), Keys{});
  }
  // With the simulator following, one push is enough.
  host_.set_model_enabled(true);
  lever(-100);
  EXPECT_EQ(tick(), Keys{power(-315)});
  EXPECT_EQ(tick(3), Keys{});
  EXPECT_EQ(y(side().upper), -315);
  EXPECT_TRUE(all_posted());
}

TEST_P(SideTest, LockoutCapturesParksAndHandsBackTickByTick) {
  lever(-2000);
  EXPECT_EQ(tick(), Keys{});
  EXPECT_EQ(picture(), Image::Upper);

  set(61, 103);
  EXPECT_EQ(tick(), Keys{});  // captures −2000
  EXPECT_EQ(tick(), Keys{power(-1)});
  EXPECT_EQ(token(side().power_token), -1);
  // Parked in the dead band, yet drawn at the held position and not pushed.
  EXPECT_EQ(tick(5), Keys{});
  EXPECT_EQ(picture(), Image::Upper);
  EXPECT_EQ(y(side().upper), -2000);

  set(61, 98);
  EXPECT_EQ(tick(), Keys{power(-2000)});  // hands back
  EXPECT_EQ(token(side().power_token), -2000);
  EXPECT_EQ(tick(), Keys{});  // releases
  lever(-1000);
  tick();
  EXPECT_EQ(y(side().upper), -1000);  // follows the simulator again
  EXPECT_EQ(tick(3), Keys{});
  EXPECT_TRUE(all_posted());
}

TEST_P(SideTest, LockoutStartsAbove102AndEndsBelow99) {
  lever(-2000);
  for (double t : {100.0, 102.0, 99.0}) {
    SCOPED_TRACE(t);
    set(61, t);
    EXPECT_EQ(tick(3), Keys{});
    lever(-2100);  // nothing holds the lever: the picture follows it
    tick();
    EXPECT_EQ(y(side().upper), -2100);
    lever(-2000);
    tick();
  }
  set(61, 102.01);
  EXPECT_EQ(tick(2), Keys{power(-1)});
  for (double t : {99.0, 100.0, 102.0, 103.0}) {
    SCOPED_TRACE(t);
    set(61, t);
    EXPECT_EQ(tick(3), Keys{});
    EXPECT_EQ(y(side().upper), -2000);
  }
  set(61, 98.99);
  EXPECT_EQ(tick(2), Keys{power(-2000)});
}

TEST_P(SideTest, ReverseStripsDuringALockoutMoveOnlyTheHeldPosition) {
  lock_out_at(-2000);
  // Lower reverse strip, pressed at its top and dragged to halfway.
  EXPECT_EQ(drag(side().power_x, 312, side().power_x, 376), Keys{});
  EXPECT_EQ(token(side().power_token), -1);
  EXPECT_EQ(tick(), Keys{});
  EXPECT_EQ(picture(), Image::Lower);
  EXPECT_EQ(y(side().lower), -3640.5);
  EXPECT_EQ(at_fraction(side().upper_strip, 0.5), Keys{});
  tick();
  EXPECT_EQ(picture(), Image::Upper);
  EXPECT_EQ(y(side().upper), -1180);
  EXPECT_EQ(at_fraction(side().lower_strip, 0.5), Keys{});
  // The hand-back sends the held position, truncated.
  set(61, 98);
  EXPECT_EQ(tick(), Keys{power(-3640)});
  EXPECT_EQ(tick(), Keys{});
  EXPECT_EQ(y(side().lower), -3640);
}

TEST_P(SideTest, ForwardStripEndsALockout) {
  lock_out_at(-2000);
  EXPECT_EQ(click(side().power_x, 0), Keys{power(16384)});
  tick();
  EXPECT_EQ(picture(), Image::Forward);
  EXPECT_EQ(y(side().forward), 16384);
  set(61, 98);
  EXPECT_EQ(tick(3), Keys{});  // nothing is held to hand back
  // Back in reverse the picture follows the simulator's lever.
  lever(-3000);
  tick();
  EXPECT_EQ(picture(), Image::Lower);
  EXPECT_EQ(y(side().lower), -3000);
}

TEST_P(SideTest, PropellerLeverStartsFromTheSimulatorsSetting) {
  host_.unload();
  set(side().prop_token, 5000);
  host_.place(kThrottle);
  EXPECT_EQ(tick(), Keys{});
  EXPECT_EQ(y(side().prop_element), 5000);
  set(side().prop_token, 7000);  // moved by other means: the picture follows
  tick();
  EXPECT_EQ(y(side().prop_element), 7000);
  EXPECT_EQ(at_fraction(side().prop_strip, 0.75), (Keys{{side().prop_event, 0}}));
  tick();
  EXPECT_EQ(y(side().prop_element), 0);
}

// A lever that moved between the gauge's set-up and its first tick is sent
// back to the setting the gauge took, every tick until the simulator reports
// it exactly; meanwhile the strip moves only the setting, which the picture
// shows.
TEST_P(SideTest, PropellerSettingIsHandedBackUntilTheSimulatorReportsIt) {
  host_.set_model_enabled(false);
  set(side().prop_token, 3000);
  const Key back{side().prop_event, 0};
  EXPECT_EQ(tick(3), (Keys{back, back, back}));
  EXPECT_EQ(y(side().prop_element), 0);
  EXPECT_EQ(at_fraction(side().prop_strip, 0.5), Keys{});
  EXPECT_EQ(tick(), (Keys{{side().prop_event, 4096}}));
  EXPECT_EQ(y(side().prop_element), 4096);
  set(side().prop_token, 4096);
  EXPECT_EQ(tick(2), Keys{});
  // Normal again: the strip drives the simulator.
  EXPECT_EQ(at_fraction(side().prop_strip, 0.0), (Keys{{side().prop_event, 12288}}));
}

TEST_P(SideTest, ConditionLeverSettlesOnTheNearerDetentSevenTicksAfterThePointer) {
  host_.set_model_enabled(false);
  struct Row {
    double lever;
    Keys settle;
  };
  const uint32_t event = side().condition_event;
  const Row rows[] = {
      {100, {{event, 0}}},
      {143.5, {{event, 0}}},
      {-3, {{event, 0}}},
      {144, {{event, 164}}},
      {150, {{event, 164}}},
      {163.5, {{event, 164}}},
      {164, {}},
      {500, {}},
      {0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lever);
    at_fraction(side().condition_strip, 0.5);
    set(side().condition_token, row.lever);
    EXPECT_EQ(tick(6), Keys{});
    EXPECT_EQ(tick(), row.settle);
    set(side().condition_token, 0);
    tick(7);  // counts through a cycle at cut-off
  }
}

TEST_P(SideTest, EveryPointerEventRestartsTheSettleCount) {
  const uint32_t event = side().condition_event;
  EXPECT_EQ(at_fraction(side().condition_strip, 0.4), (Keys{{event, 98}}));
  EXPECT_EQ(tick(4), Keys{});
  EXPECT_EQ(at_fraction(side().condition_strip, 0.45), (Keys{{event, 90}}));  // 90.3
  EXPECT_EQ(tick(6), Keys{});
  EXPECT_EQ(tick(), (Keys{{event, 0}}));
  EXPECT_EQ(token(side().condition_token), 0);
  EXPECT_EQ(tick(21), Keys{});  // three whole rounds of the count at cut-off
  // A lever between the detents that no pointer moved settles at once.
  set(side().condition_token, 150);
  EXPECT_EQ(tick(), (Keys{{event, 164}}));
  EXPECT_TRUE(all_posted());
}

TEST_P(SideTest, ConditionLeverStepsOutOfTheGateAtRun) {
  host_.set_model_enabled(false);
  struct Row {
    double lever;
    double gate, position;
  };
  for (const Row& row : {Row{0, 0, 0}, Row{163.9, 0, 163.9}, Row{164, 1, 164}, Row{500, 1, 164}}) {
    SCOPED_TRACE(row.lever);
    set(side().condition_token, row.lever);
    tick();
    EXPECT_EQ(x(side().condition_element), row.gate);
    EXPECT_EQ(y(side().condition_element), row.position);
  }
  EXPECT_EQ(tick(3), Keys{});  // nothing pulls a lever above run back to 164 here
}

INSTANTIATE_TEST_SUITE_P(BothEngines, SideTest, ::testing::Values(kLeftSide, kRightSide),
                         [](const auto& info) { return std::string(info.param.name); });

// The quadrant with the annunciator beside it, placed after it, so each tick
// the quadrant acts first on what the annunciator published the tick before.
// Oil pressure is up and both propellers out of beta; the side's propeller
// lever stands at 10000, which the quadrant takes as the pilot's setting.
class WithAnnunciatorTest : public SideTest {
 protected:
  static constexpr const char* kAnnunciator = "Vintra annunciator";
  static constexpr int32_t kTestX = 78, kTestY = 30;  // the annunciator's TEST button

  WithAnnunciatorTest() {
    host_.unload();
    for (uint32_t oil : {148, 183}) set(oil, 7000);
    for (uint32_t beta : {703, 711}) set(beta, 0.5);
    set(side().prop_token, 10000);
    host_.place(kThrottle);
    host_.place(kAnnunciator);
    tick(91);  // the annunciator's start-up hold; its lights evaluate from tick 91 on
  }

  bool lit(uint32_t cover) {
    return (host_.find_gauge(kAnnunciator)->elements[cover].element->draw_flags &
            panel::kDrawHidden) != 0;
  }
  Key prop(int32_t value) { return {side().prop_event, value}; }
  Keys drag_prop(int32_t y1, int32_t y2) { return drag(side().prop_x, y1, side().prop_x, y2); }
};

// Low oil pressure lights OIL LO PRESS; from the tick it is lit the quadrant
// drives the propeller to feather, drawing the lever at the pilot's setting,
// which a drag then moves alone. When the light goes out the setting is sent
// back and the strip drives the simulator again.
TEST_P(WithAnnunciatorTest, LitOilLightFeathersThePropellerAndTheSettingIsHandedBack) {
  set(side().oil_token, 5999.99);
  EXPECT_EQ(tick(), Keys{});  // the light's state becomes new after the quadrant's turn
  EXPECT_FALSE(lit(side().oil_cover));
  EXPECT_EQ(tick(), Keys{prop(-4096)});
  EXPECT_TRUE(lit(side().oil_cover));
  EXPECT_EQ(token(side().prop_token), -4096);
  EXPECT_EQ(y(side().prop_element), 10000);
  EXPECT_EQ(tick(3), Keys{});  // the simulator reads feather: nothing more to send
  EXPECT_EQ(y(side().prop_element), 10000);

  // Dragged down the strip to halfway, 4096: kept by the gauge alone.
  EXPECT_EQ(drag_prop(60, 210), Keys{});
  EXPECT_EQ(tick(), Keys{});
  EXPECT_EQ(y(side().prop_element), 4096);
  EXPECT_EQ(token(side().prop_token), -4096);

  set(side().oil_token, 6000);
  EXPECT_EQ(tick(), Keys{});  // the light goes out after the quadrant's turn
  EXPECT_EQ(tick(), Keys{prop(4096)});
  EXPECT_FALSE(lit(side().oil_cover));
  EXPECT_EQ(token(side().prop_token), 4096);
  EXPECT_EQ(tick(3), Keys{});
  EXPECT_EQ(y(side().prop_element), 4096);
  EXPECT_EQ(at_fraction(side().prop_strip, 0.75), Keys{prop(0)});
  EXPECT_EQ(token(other().prop_token), 0);  // the other propeller never moved
  EXPECT_TRUE(all_posted());
}

// With the simulator not following, the quadrant pushes to feather on every
// tick while the light is new or acknowledged. During a lamp test the light
// callbacks rest, so an acknowledged light whose pressure has come back stays
// acknowledged and the pushing goes on; the first evaluation after the test
// turns the light off, and only that ends the feathering.
TEST_P(WithAnnunciatorTest, AnAcknowledgedLightStillFeathersAndOnlyOffReleases) {
  host_.set_model_enabled(false);
  set(side().oil_token, 0);
  tick();
  EXPECT_EQ(tick(5), Keys(5, prop(-4096)));  // acknowledged from the first of these on
  EXPECT_TRUE(lit(side().oil_cover));

  EXPECT_TRUE(host_.click(*host_.find_gauge(kAnnunciator), kTestX, kTestY));
  set(side().oil_token, 7000);
  // The test's 33rd tick evaluates the lights again, after the quadrant's turn.
  EXPECT_EQ(tick(33), Keys(33, prop(-4096)));
  EXPECT_FALSE(lit(side().oil_cover));
  // Off: the lever already reads the pilot's setting, so nothing is handed back.
  EXPECT_EQ(tick(3), Keys{});
  EXPECT_EQ(y(side().prop_element), 10000);
  EXPECT_EQ(at_fraction(side().prop_strip, 0.0), Keys{prop(12288)});
}

// BETA lights only while no lockout holds the lever: from the capture (seen
// by the annunciator in the same tick, drawn in the next) until the held
// position is released, whatever the beta token reads.
TEST_P(WithAnnunciatorTest, BetaLightStaysDarkWhileALockoutHoldsTheLever) {
  for (uint32_t beta : {703, 711}) set(beta, 0);
  tick(2);
  ASSERT_TRUE(lit(side().beta_cover));
  ASSERT_TRUE(lit(other().beta_cover));
  lever(-2000);
  EXPECT_EQ(tick(), Keys{});
  set(61, 103);
  EXPECT_EQ(tick(), Keys{});  // capture
  EXPECT_TRUE(lit(side().beta_cover));
  EXPECT_EQ(tick(), Keys{power(-1)});  // park
  EXPECT_FALSE(lit(side().beta_cover));
  for (double beta : {0.0, -1.0, 0.01744, 0.5, 0.0}) {
    SCOPED_TRACE(beta);
    set(side().beta_token, beta);
    tick(2);
    EXPECT_FALSE(lit(side().beta_cover));
  }
  EXPECT_TRUE(lit(other().beta_cover));

  set(61, 98);
  EXPECT_EQ(tick(), Keys{power(-2000)});  // hand back: still held
  EXPECT_EQ(tick(), Keys{});              // release
  EXPECT_FALSE(lit(side().beta_cover));
  tick();
  EXPECT_TRUE(lit(side().beta_cover));
  set(side().beta_token, 0.01745);  // its own token again
  tick(2);
  EXPECT_FALSE(lit(side().beta_cover));
  EXPECT_TRUE(lit(other().beta_cover));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, WithAnnunciatorTest, ::testing::Values(kLeftSide, kRightSide),
                         [](const auto& info) { return std::string(info.param.name); });

// The middle reverse strips move both held positions while either lever is
// locked out; once neither lever is in reverse a stray held position is
// dropped.
TEST_F(ThrottleTest, MiddleReverseStripsDuringALockoutMoveBothHeldPositions) {
  set(128, -2000);
  tick();
  set(61, 103);
  EXPECT_EQ(tick(2), (Keys{{65820, -1}}));
  EXPECT_EQ(at_fraction(kBothLower, 0.5), Keys{});
  tick();
  EXPECT_EQ(shown(kLeftForward, kLeftUpper, kLeftLower), Image::Lower);
  EXPECT_EQ(y(kLeftLower), -3640.5);
  EXPECT_EQ(shown(kRightForward, kRightUpper, kRightLower), Image::Forward);
  EXPECT_EQ(token(163), 0);

  EXPECT_EQ(at_fraction(kLeftForwardStrip, 0.0), (Keys{{65820, 16384}}));
  tick();
  set(61, 100);
  set(163, -500);
  EXPECT_EQ(tick(), Keys{});
  EXPECT_EQ(shown(kRightForward, kRightUpper, kRightLower), Image::Upper);
  EXPECT_EQ(y(kRightUpper), -500);
}

// Fractional settings from the middle strip never match the simulator's
// whole-number lever, so the gauge keeps sending them; the levers still follow
// the strips, a tick later.
TEST_F(ThrottleTest, FractionalPropellerSettingIsSentEveryTick) {
  EXPECT_EQ(at_fraction(kBothProps, 0.5), Keys{});  // before the first tick: holding
  const Keys both{{65923, 4602}, {65924, 4602}};
  EXPECT_EQ(tick(), both);
  EXPECT_EQ(token(129), 4602);
  EXPECT_EQ(tick(3), (Keys{both[0], both[1], both[0], both[1], both[0], both[1]}));
  EXPECT_EQ(y(kLeftProp), 4602.5);
  EXPECT_EQ(y(kRightProp), 4602.5);
  EXPECT_EQ(at_fraction(kLeftPropStrip, 0.75), Keys{});
  EXPECT_EQ(tick(), (Keys{{65923, 0}, {65924, 4602}}));
  EXPECT_EQ(y(kLeftProp), 0);
  EXPECT_EQ(tick(), (Keys{{65924, 4602}}));  // the left side is normal again
  EXPECT_EQ(at_fraction(kBothProps, 0.5), (Keys{{65923, 4602}}));
  EXPECT_TRUE(all_posted());
}

}  // namespace
