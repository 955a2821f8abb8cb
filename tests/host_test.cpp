// The host's simulator state as the service table serves it, click sounds,
// and panel configuration files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/gauge_model.h"
#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "platform/linux/linux_platform.h"
#include "support.h"

namespace {

using namespace panelhost;

TEST(SimState, TokensDeliverAFloatOrAnIntegerInTheFirstFourBytes) {
  Host host(paneltest::real_modules());
  panel::TokenRecord record{.id = 307};
  host.sim().set_int32(307, -4);
  host.serve_lookup_var(&record);
  EXPECT_EQ(panel::token_int32(record), -4);
  unsigned char bytes[8];
  std::memcpy(bytes, &record.value, 8);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(host.sim().number(307), -4);

  host.sim().set_float(307, 2.5);
  host.serve_lookup_var(&record);
  EXPECT_EQ(record.value, 2.5);

  panel::TokenRecord unknown{.id = 4242, .value = 9, .previous = 3};
  host.serve_lookup_var(&unknown);
  EXPECT_EQ(unknown.value, 0);
  EXPECT_EQ(unknown.previous, 3);  // only gauge code writes the previous value
}

TEST(SimState, CalculatorWritesTheFloatAndTheTruncatedInteger) {
  Host host(paneltest::real_modules());
  host.sim().set_calculator("(A:Total Weight,kg)", 3700.75);
  host.sim().set_calculator("(A:IS SLEW ACTIVE,bool)", -1.9);
  double f = 0;
  int32_t i = 0;
  const char* text = "untouched";
  host.serve_calculator("(A:Total Weight,kg)", &f, &i, &text);
  EXPECT_EQ(f, 3700.75);
  EXPECT_EQ(i, 3700);
  EXPECT_EQ(text, nullptr);
  host.serve_calculator("(A:IS SLEW ACTIVE,bool)", nullptr, &i, nullptr);
  EXPECT_EQ(i, -1);
  host.serve_calculator("(A:Nobody Set This,bool)", &f, &i, nullptr);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(i, 0);
  host.sim().set_calculator("(A:Huge,number)", std::numeric_limits<double>::quiet_NaN());
  host.serve_calculator("(A:Huge,number)", nullptr, &i, nullptr);
  EXPECT_EQ(i, 0);
  host.serve_calculator(nullptr, &f, &i, nullptr);
  EXPECT_EQ(f, 0);
}

TEST(SimState, KeyEventsAreLoggedWithTheirSenderAndTick) {
  Host host(paneltest::fixture_modules());
  host.place("FixturePanel!Fixture Mouse");
  host.tick(2);
  host.click(*host.find_gauge("Fixture Mouse"), 10, 10);
  const KeyEventRecord& key = host.sim().keys()[host.sim().keys().size() - 2];
  EXPECT_EQ(key.event, 70001u);
  EXPECT_EQ(key.via, KeyVia::Trigger);
  EXPECT_EQ(host.gauge_name(key.gauge), "Fixture Mouse");
  EXPECT_EQ(key.tick, 2u);
  EXPECT_EQ(host.sim().keys().back().via, KeyVia::Post);
}

// Click sounds are found without regard to letter case under the main folder.
TEST(ClickSounds, ResolvedWithoutRegardToCaseAndRecordedFoundOrNot) {
  Host host(paneltest::real_modules());
  platform_play_sound_file("sound\\qmrt_CLICK3.WAV");
  platform_play_sound_file("Sound\\QMRT_Click3.wav");
  platform_play_sound_file("sound\\missing.wav");
  platform_play_sound_file("sound\\..\\..\\tests\\root\\Sound\\QMRT_Click3.wav");
  ASSERT_EQ(host.sounds().size(), 4u);
  EXPECT_EQ(host.sounds()[0].name, "sound\\qmrt_CLICK3.WAV");
  EXPECT_EQ(host.sounds()[0].found, "Sound/QMRT_Click3.wav");
  EXPECT_EQ(host.sounds()[1].found, "Sound/QMRT_Click3.wav");
  EXPECT_FALSE(host.sounds()[2].found);
  EXPECT_FALSE(host.sounds()[3].found);  // never outside the main folder
  EXPECT_EQ(host.sounds()[0].gauge, -1);
}

TEST(PanelConfig, WindowsGaugesAndIdentifiers) {
  std::istringstream in(
      "// engine instruments\n"
      "[Window Titles]\n"
      "Window00=Engines\n"
      "Window01=Speed card\n"
      "\n"
      "[Window00]\n"
      "size_mm=640,480\n"
      "gauge00=Vintra_V2!Vintra L-RPM, 10, 20, 57\n"
      "gauge01=Vintra_V2!Vintra R-RPM,  80, 20\n"
      "[Window01]\n"
      "ident=10003\n"
      "; a comment\n"
      "gauge00=Vintra_V2!Speed Card, 0, 0, 242, 649\n");
  PanelConfig config;
  std::string error;
  ASSERT_TRUE(parse_panel_config(in, config, error)) << error;
  ASSERT_EQ(config.windows.size(), 2u);
  EXPECT_EQ(config.windows[0].title, "Engines");
  ASSERT_EQ(config.windows[0].gauges.size(), 2u);
  EXPECT_EQ(config.windows[0].gauges[0].module, "Vintra_V2");
  EXPECT_EQ(config.windows[0].gauges[0].gauge, "Vintra L-RPM");
  EXPECT_EQ(config.windows[0].gauges[0].x, 10);
  EXPECT_EQ(config.windows[0].gauges[0].width, 57);
  EXPECT_EQ(config.windows[0].gauges[1].x, 80);
  EXPECT_EQ(config.windows[0].gauges[1].width, 0);
  EXPECT_EQ(config.windows[1].ident, 10003);
  EXPECT_EQ(config.windows[1].gauges[0].height, 649);

  Host host(paneltest::real_modules());
  place_panel(host, config);
  ASSERT_EQ(host.gauges().size(), 3u);
  EXPECT_EQ(host.gauges()[2]->placement.window, 1);
  EXPECT_EQ(host.gauges()[1]->placement.x, 80);
}

TEST(PanelConfig, MalformedLinesAreReportedWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"[Window00]\ngauge00=Vintra L-RPM, 1, 2\n", "line 2: a gauge is named MODULE!GAUGE"},
      {"[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 1\n", "line 2: a gauge line gives"},
      {"[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 1, two\n", "line 2: position and size"},
      {"[Window00\n", "line 1: unterminated section"},
      {"[Window00]\njust words\n", "line 2: expected key=value"},
  };
  for (const auto& [text, message] : cases) {
    std::istringstream in(text);
    PanelConfig config;
    std::string error;
    EXPECT_FALSE(parse_panel_config(in, config, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(PanelConfig, TheExamplePanelPlacesItsGauges) {
  std::ifstream in(PANEL_SOURCE_DIR "/examples/panel.cfg");
  ASSERT_TRUE(in);
  PanelConfig config;
  std::string error;
  ASSERT_TRUE(parse_panel_config(in, config, error)) << error;
  Host host(paneltest::real_modules());
  place_panel(host, config);
  EXPECT_GE(host.gauges().size(), 2u);
  host.tick(18);
  EXPECT_TRUE(host.diagnostics().empty());
}

}  // namespace

namespace {

// Stored files are replaced whole, through a temporary file beside them, and
// every write is recorded for the trace.
TEST(StoredFiles, ReplacedAtomicallyAndRecorded) {
  Host host(paneltest::real_modules());
  const std::string dir = ::testing::TempDir() + "/stored_files_test";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/fueltotalizer1.dat";
  {
    std::ofstream old(path);
    old << "old contents that are longer";
  }
  ASSERT_EQ(platform_replace_file(path.c_str(), "1234.500000", 11), 0);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "1234.500000");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  const std::string unwritable = dir + "/no/such/folder/file.dat";
  EXPECT_EQ(platform_replace_file(unwritable.c_str(), "1.0", 3), -1);
  EXPECT_FALSE(std::filesystem::exists(unwritable));

  ASSERT_EQ(host.files().size(), 2u);
  EXPECT_EQ(host.files()[0].path, path);
  EXPECT_EQ(host.files()[0].text, "1234.500000");
  EXPECT_TRUE(host.files()[0].ok);
  EXPECT_FALSE(host.files()[1].ok);
}

}  // namespace
