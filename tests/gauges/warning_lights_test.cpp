// Master warning and caution lights, with the annunciator raising the
// requests: flashing, the tone through the sound device, acknowledgement,
// the power-off re-arm, the lamp test and the VC gauge's differences.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "platform/software/software_platform.h"
#include "sounds/wave_writer.h"
#include "support.h"

namespace {

using namespace panelhost;

constexpr uint32_t kCaution = 1;
constexpr uint32_t kWarning = 3;
// Annunciator covers used here.
constexpr uint32_t kOilLoPressLh = 18;

class WarningLightsTest : public ::testing::Test {
 protected:
  explicit WarningLightsTest(bool with_vc = false) : root_(make_root()), host_(options()) {
    // Every annunciator light dark: the conditions do not hold.
    const std::pair<uint32_t, double> dark[] = {
        {148, 7000}, {183, 7000}, {566, 1}, {576, 1}, {13, 1},  {364, 1}, {895, 1}, {896, 1},
        {639, 1},    {658, 1},    {868, 0}, {140, 0}, {175, 0}, {703, 1}, {711, 1}};
    for (auto [token, value] : dark) host_.sim().set_float(token, value);
    host_.sim().set_float(769, 1.0);
    host_.place("Vintra annunciator");
    host_.place("Vintra warning");
    if (with_vc) host_.place("Vintra warning_vc");
    advance(91);  // the annunciator's start-up hold
  }
  // The modules are unloaded first: the sound engine keeps the tone's wave
  // file open while loaded, and Windows does not delete an open file.
  ~WarningLightsTest() override {
    host_.unload();
    std::filesystem::remove_all(root_);
  }

  static std::string make_root() {
    const std::string root = ::testing::TempDir() + "/warning_lights_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(root + "/Sound");
    sounds::write_file(root + "/Sound/1000Hz.wav",
                       sounds::pcm_wave({}, sounds::tone_samples(22050, 1.0, 1000)));
    return root;
  }
  HostOptions options() const { return {.modules_dir = PANEL_MODULES_DIR, .root_dir = root_}; }

  // Ticks with token 604 advancing, as it does while the simulator runs.
  void advance(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      pacer_ += 1;
      host_.sim().set_float(604, pacer_);
      host_.tick();
    }
  }

  bool lit(const char* gauge, uint32_t index) {
    return !(host_.find_gauge(gauge)->elements[index].element->draw_flags & panel::kDrawHidden);
  }
  bool warning_lit() { return lit("Vintra warning", kWarning); }
  bool caution_lit() { return lit("Vintra warning", kCaution); }

  // Whether the warning tone is playing on the sound device.
  bool tone_playing() {
    PlatformSoftwareBufferInfo info{};
    for (uint32_t i = 0; i < platform_software_sound_buffer_count(); ++i) {
      if (platform_software_sound_buffer_info(i, &info) && info.playing) return true;
    }
    return false;
  }

  void click_warning(const char* gauge = "Vintra warning") {
    host_.click(*host_.find_gauge(gauge), 100, 20);
  }
  void click_caution(const char* gauge = "Vintra warning") {
    host_.click(*host_.find_gauge(gauge), 100, 100);
  }

  // Raises master warning from OIL LO PRESS LH: the light callback makes it
  // new in one tick, the annunciator raises it in the next, and the 2D
  // gauge, placed after it, takes its first flash step in that same tick.
  void raise_warning() {
    host_.sim().set_float(148, 5000);
    advance(2);
  }

  std::string root_;
  Host host_;
  double pacer_ = 0;
};

class WarningLightsWithVcTest : public WarningLightsTest {
 protected:
  WarningLightsWithVcTest() : WarningLightsTest(true) {}
};

std::string pattern(const std::vector<bool>& lit) {
  std::string out;
  for (bool on : lit) out += on ? '#' : '.';
  return out;
}

TEST_F(WarningLightsTest, AWarningLightRaisesTheFlashAndTheTone) {
  EXPECT_FALSE(warning_lit());
  EXPECT_FALSE(tone_playing());
  raise_warning();
  EXPECT_FALSE(lit("Vintra annunciator", kOilLoPressLh));  // its cover hidden: lit
  EXPECT_TRUE(warning_lit());
  EXPECT_TRUE(tone_playing());
  ASSERT_FALSE(host_.tones().empty());
  EXPECT_TRUE(host_.tones().back().play);
  EXPECT_TRUE(host_.tones().back().loop);
  EXPECT_EQ(host_.gauge_name(host_.tones().back().gauge), "Vintra warning");
  EXPECT_FALSE(caution_lit());
}

// In ticks in which the warning light advances: 10 lit, 7 dark, 11 lit,
// 8 dark, one tick unchanged as the counter starts over, then again.
TEST_F(WarningLightsTest, WarningFlashPattern) {
  raise_warning();  // the first step: lit
  std::vector<bool> seen{warning_lit()};
  for (int i = 0; i < 46; ++i) {
    advance();
    seen.push_back(warning_lit());
  }
  EXPECT_EQ(pattern(seen),
            "##########.......###########........."
            "##########");
}

// A caution flashes every tick: 10 lit, 8 dark, one unchanged, and needs
// neither power nor an advancing token 604.
TEST_F(WarningLightsTest, CautionFlashPatternWithoutPowerOrPacer) {
  host_.sim().set_float(769, 0.0);
  host_.sim().set_float(566, 0);  // GEN LH
  host_.tick(2);
  std::vector<bool> seen{caution_lit()};
  for (int i = 0; i < 19 + 9; ++i) {
    host_.tick();
    seen.push_back(caution_lit());
  }
  EXPECT_EQ(pattern(seen),
            "##########........."
            "##########");
  EXPECT_FALSE(tone_playing());
}

TEST_F(WarningLightsTest, TheToneNeedsPowerExactlyOneAndAnAdvancingPacer) {
  host_.sim().set_float(769, 0.5);
  raise_warning();
  EXPECT_TRUE(warning_lit());  // flashes without the tone
  EXPECT_FALSE(tone_playing());
  host_.sim().set_float(769, 1.0);
  advance();
  EXPECT_TRUE(tone_playing());
  // Token 604 stalls: the light goes dark and the tone stops, without rewind.
  host_.tick();
  EXPECT_FALSE(warning_lit());
  EXPECT_FALSE(tone_playing());
  ASSERT_FALSE(host_.tones().back().play);
  const uint32_t stopped_at = host_.tones().back().position;
  EXPECT_GT(stopped_at, 0u);
  advance();
  EXPECT_TRUE(tone_playing());
  EXPECT_EQ(host_.tones().back().position, stopped_at);
  // Power leaves 1.0: the tone stops while the light flashes on.
  host_.sim().set_float(769, 0.99);
  advance();
  EXPECT_FALSE(tone_playing());
}

TEST_F(WarningLightsTest, AcknowledgeStopsItUntilAFurtherLightComesOn) {
  raise_warning();
  click_warning();
  ASSERT_FALSE(host_.sounds().empty());
  EXPECT_EQ(host_.sounds().back().name, "sound\\QMRT_Click2.wav");
  advance();
  EXPECT_FALSE(warning_lit());
  EXPECT_FALSE(tone_playing());
  advance(40);  // the light stays lit on the annunciator: not raised again
  EXPECT_FALSE(warning_lit());
  host_.sim().set_float(183, 5000);  // OIL LO PRESS RH
  advance(2);
  EXPECT_TRUE(warning_lit());
  EXPECT_TRUE(tone_playing());
}

TEST_F(WarningLightsTest, AllClearWhenTheLastWarningLightGoesOut) {
  raise_warning();
  host_.sim().set_float(148, 7000);
  advance(3);
  EXPECT_FALSE(warning_lit());
  EXPECT_FALSE(tone_playing());
  advance(40);
  EXPECT_FALSE(warning_lit());
}

// A latched warning re-arms while the panel has no power, so an
// acknowledgement does not survive a power loss.
TEST_F(WarningLightsTest, AcknowledgedWithoutPowerReArms) {
  raise_warning();
  host_.sim().set_float(769, 0.0);
  click_warning();
  advance();  // finds nothing to show: re-arms
  EXPECT_FALSE(warning_lit());
  advance();
  EXPECT_TRUE(warning_lit());
  EXPECT_FALSE(tone_playing());
  host_.sim().set_float(769, 1.0);
  advance();
  EXPECT_TRUE(tone_playing());
}

TEST_F(WarningLightsTest, PowerNotExactlyZeroDoesNotReArm) {
  raise_warning();
  host_.sim().set_float(769, 0.01);
  click_warning();
  advance(5);
  EXPECT_FALSE(warning_lit());
}

TEST_F(WarningLightsTest, LampTestShowsBothLightsSteadyOnlyWithPower) {
  raise_warning();
  ASSERT_TRUE(tone_playing());
  PlacedGauge& annunciator = *host_.find_gauge("Vintra annunciator");
  host_.click(annunciator, 55 + 10 + 5, 17 + 5);  // TEST
  advance();
  EXPECT_TRUE(warning_lit());
  EXPECT_TRUE(caution_lit());
  EXPECT_FALSE(tone_playing());
  for (int i = 0; i < 20; ++i) {
    advance();
    EXPECT_TRUE(warning_lit() && caution_lit());
  }
  advance(20);  // the test has ended: back to flashing
  EXPECT_FALSE(caution_lit());

  // Without power exactly 1.0 the lamp test leaves both lights as they were.
  host_.sim().set_float(769, 0.5);
  host_.sim().set_float(148, 7000);
  advance(3);
  ASSERT_FALSE(warning_lit());
  host_.click(annunciator, 70, 22);
  advance(5);
  EXPECT_FALSE(warning_lit());
  EXPECT_FALSE(caution_lit());
}

TEST_F(WarningLightsWithVcTest, TheVcGaugeCountsItsOwnFlashAndHasNoTone) {
  raise_warning();
  EXPECT_TRUE(lit("Vintra warning_vc", kWarning));
  // The VC flashes whether or not token 604 advances.
  std::vector<bool> seen{lit("Vintra warning_vc", kWarning)};
  for (int i = 0; i < 15; ++i) {
    host_.tick();
    seen.push_back(lit("Vintra warning_vc", kWarning));
  }
  EXPECT_EQ(pattern(seen), "###########.....");
  EXPECT_FALSE(warning_lit());  // the 2D light waits for token 604
  // The VC click clears the shared request; its counter stops where it was.
  click_warning("Vintra warning_vc");
  advance();
  EXPECT_FALSE(lit("Vintra warning_vc", kWarning));
  EXPECT_FALSE(warning_lit());
}

TEST_F(WarningLightsWithVcTest, VcCounterResumesWhereItStopped) {
  host_.sim().set_float(769, 1.0);
  raise_warning();
  host_.tick(12);  // VC counter at 14: dark
  ASSERT_FALSE(lit("Vintra warning_vc", kWarning));
  click_warning();  // the 2D click clears the request; the VC counter keeps 14
  host_.tick();
  host_.sim().set_float(183, 5000);
  host_.tick(2);
  // The VC resumes in its dark stretch; the 2D gauge starts over, lit.
  EXPECT_FALSE(lit("Vintra warning_vc", kWarning));
  advance();
  EXPECT_TRUE(warning_lit());
}

TEST_F(WarningLightsWithVcTest, VcLampTestNeedsTokenOneNonZero) {
  PlacedGauge& annunciator = *host_.find_gauge("Vintra annunciator");
  host_.sim().set_float(1, 0.0);
  host_.tick();
  host_.click(annunciator, 70, 22);
  advance(2);
  EXPECT_FALSE(lit("Vintra warning_vc", kWarning));
  EXPECT_TRUE(warning_lit());  // the 2D gauge's lamp test
  host_.sim().set_float(1, 1.0);
  advance(2);
  EXPECT_TRUE(lit("Vintra warning_vc", kWarning));
  EXPECT_TRUE(lit("Vintra warning_vc", kCaution));
}

// Without a sound device the lights work and no tone is ever started.
TEST(WarningLightsNoDevice, LightsWorkWithoutASoundDevice) {
  platform_software_sound_fail(kSoundFailDeviceCreate, static_cast<int32_t>(0x80004005), 100);
  Host host(paneltest::real_modules());
  for (auto [token, value] : std::vector<std::pair<uint32_t, double>>{{148, 5000},
                                                                      {183, 7000},
                                                                      {566, 1},
                                                                      {576, 1},
                                                                      {13, 1},
                                                                      {364, 1},
                                                                      {895, 1},
                                                                      {896, 1},
                                                                      {639, 1},
                                                                      {658, 1},
                                                                      {769, 1}}) {
    host.sim().set_float(token, value);
  }
  host.place("Vintra annunciator");
  PlacedGauge& warning = host.place("Vintra warning");
  double pacer = 0;
  bool seen_lit = false;
  for (int i = 0; i < 100; ++i) {
    host.sim().set_float(604, ++pacer);
    host.tick();
    seen_lit = seen_lit || !(warning.elements[kWarning].element->draw_flags & panel::kDrawHidden);
  }
  EXPECT_TRUE(seen_lit);
  EXPECT_EQ(platform_software_sound_buffer_count(), 0u);
  EXPECT_TRUE(host.tones().empty());
  host.unload();
  platform_software_sound_fail(kSoundFailDeviceCreate, 0, 0);
}

// Phase 12 stops the tone and frees slot 0 and the device.
TEST_F(WarningLightsTest, UnloadReleasesTheToneAndTheDevice) {
  raise_warning();
  ASSERT_TRUE(tone_playing());
  host_.unload();
  EXPECT_EQ(platform_software_sound_buffer_count(), 0u);
  EXPECT_EQ(platform_software_sound_device_count(), 0u);
  EXPECT_FALSE(host_.tones().back().play);
}

}  // namespace
