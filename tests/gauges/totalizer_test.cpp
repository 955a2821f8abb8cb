// Fuel totalizer master and slave: settling, counting paced by token 5 while
// powered, refuelling, the drum digits, the lever and the reset button, the
// stored file and what bad stored input gives, through the real module.
//
// Every test runs in a folder of its own, which is both the host's root and
// the process's current directory, so stored files never land in the source
// tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
namespace fs = std::filesystem;

constexpr const char* kMaster = "Fueltotalizer Master";
constexpr const char* kSlave = "Fueltotalizer Slave";
constexpr const char* kFile = "fueltotalizer1.dat";
constexpr uint32_t kPressed = 5;
constexpr uint32_t kLever = 6;
constexpr uint32_t kReleased = 7;

// A fresh folder holding a copy of the test root, entered for the test.
fs::path enter_test_folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("totalizer_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(PANEL_SOURCE_DIR "/tests/root", dir, fs::copy_options::recursive);
  fs::current_path(dir);
  return dir;
}

class TotalizerTest : public ::testing::Test {
 protected:
  TotalizerTest()
      : previous_dir_(fs::current_path()),
        dir_(enter_test_folder()),
        host_(paneltest::real_modules(dir_.string())) {
    // Token 5 and the fuel on board are the test's alone: no aircraft model
    // advances or burns them.
    host_.set_model_enabled(false);
  }

  ~TotalizerTest() override {
    host_.unload();
    fs::current_path(previous_dir_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void store(const std::string& text) {
    std::ofstream out(dir_ / kFile, std::ios::binary | std::ios::trunc);
    out << text;
  }
  std::string stored() {
    std::ifstream in(dir_ / kFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  PlacedGauge& master() { return *host_.find_gauge(kMaster); }

  // Powered, 791 at `fuel`, through the 96 settling updates.
  PlacedGauge& settled_master(double fuel = 2000) {
    host_.sim().set_float(769, 1);
    host_.sim().set_float(791, fuel);
    PlacedGauge& gauge = host_.place(kMaster);
    host_.tick(96);
    return gauge;
  }

  // One update with the fuel on board at `fuel` and token 5 changed.
  void count(double fuel) {
    host_.sim().set_float(791, fuel);
    host_.sim().set_float(5, ++pacer_);
    host_.tick();
  }

  std::string tooltip(PlacedGauge& gauge) {
    const std::vector<std::string> texts = host_.tooltips(gauge);
    return texts.size() == 1 ? texts[0] : std::to_string(texts.size()) + " tooltips";
  }
  static std::string lbs(int amount) {
    return "Fuel Consumption Totalizer (" + std::to_string(amount) + " LBS)";
  }
  static std::vector<double> drums(const PlacedGauge& gauge) {
    std::vector<double> out;
    for (uint32_t i = 1; i <= 4; ++i) out.push_back(gauge.elements[i].value_y);
    return out;
  }
  static bool shown(const PlacedGauge& gauge, uint32_t index) {
    return (gauge.elements[index].element->draw_flags & panel::kDrawHidden) == 0;
  }
  void click_lever(PlacedGauge& gauge, int raise = 0) {
    ASSERT_TRUE(host_.click(gauge, 170, 270 - raise));
  }
  void click_reset(PlacedGauge& gauge, int raise = 0) {
    ASSERT_TRUE(host_.click(gauge, 66, 240 - raise));
  }

  fs::path previous_dir_;
  fs::path dir_;
  Host host_;
  double pacer_ = 0;
};

// The first 96 updates follow the fuel on board and count nothing; the 97th
// counts the fall since the 96th.
TEST_F(TotalizerTest, SettlesFor96UpdatesBeforeCounting) {
  host_.sim().set_float(769, 1);
  PlacedGauge& gauge = host_.place(kMaster);
  for (int k = 1; k <= 96; ++k) {
    host_.sim().set_float(791, 1000 - 2 * k);
    host_.sim().set_float(5, k);
    host_.tick();
  }
  EXPECT_EQ(tooltip(gauge), lbs(0));
  host_.sim().set_float(791, 1000 - 2 * 97);
  host_.sim().set_float(5, 97);
  host_.tick();
  EXPECT_EQ(tooltip(gauge), lbs(2));
}

// Counting steps come only with a change of token 5; a fall between steps
// is counted whole at the next one; a rise adds nothing and becomes the new
// reference.
TEST_F(TotalizerTest, CountsTheFallAtEachChangeOfToken5) {
  PlacedGauge& gauge = settled_master(2000);
  host_.sim().set_float(791, 1990);
  host_.tick(5);
  EXPECT_EQ(tooltip(gauge), lbs(0));
  host_.sim().set_float(5, ++pacer_);
  host_.tick();
  EXPECT_EQ(tooltip(gauge), lbs(10));
  host_.sim().set_float(791, 1985);
  host_.tick();
  count(1977.5);
  EXPECT_EQ(tooltip(gauge), lbs(22));
  count(2500);  // refuelled
  EXPECT_EQ(tooltip(gauge), lbs(22));
  count(2460.25);
  EXPECT_EQ(tooltip(gauge), lbs(62));
  host_.tick();
  EXPECT_EQ(drums(gauge), (std::vector<double>{0, 0, 6, 2}));
}

// Fuel burnt while the panel power is anything but exactly 1.0 is never
// counted, not even at the first step after power returns.
TEST_F(TotalizerTest, NothingCountedWithoutPower) {
  for (double power : {0.0, 0.999, 2.0}) {
    SCOPED_TRACE(power);
    PlacedGauge& gauge = settled_master(2000);
    count(1990);
    ASSERT_EQ(tooltip(gauge), lbs(10));
    host_.sim().set_float(769, power);
    count(1900);
    count(1800);
    host_.sim().set_float(769, 1);
    host_.tick();  // token 5 changed while unpowered: a step with no fall
    EXPECT_EQ(tooltip(gauge), lbs(10));
    count(1795);
    EXPECT_EQ(tooltip(gauge), lbs(15));
    host_.unload();
    store("");  // the next round starts from 0
  }
}

// The drums show the amount's digits, each cut toward zero.
TEST_F(TotalizerTest, DrumDigitsOfTheAmount) {
  const struct {
    const char* file;
    std::vector<double> digits;
  } cases[] = {
      {"1234.5", {1, 2, 3, 4}},   {"0", {0, 0, 0, 0}},       {"9.99", {0, 0, 0, 9}},
      {"10", {0, 0, 1, 0}},       {"999.9", {0, 9, 9, 9}},   {"1000", {1, 0, 0, 0}},
      {"5678.123", {5, 6, 7, 8}}, {"9999.79", {9, 9, 9, 9}}, {"40.5\nrest", {0, 0, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    store(c.file);
    PlacedGauge& gauge = host_.place(kMaster);
    host_.tick();
    EXPECT_EQ(drums(gauge), c.digits);
    host_.unload();
  }
}

// A first line of 1234.5 gives the drums 1, 2, 3, 4, and every unload writes
// the amount back with "%f" and nothing else, traced as a file write.
TEST_F(TotalizerTest, StoredAmountReadAndWrittenBack) {
  store("1234.5");
  PlacedGauge& gauge = host_.place(kMaster);
  EXPECT_EQ(tooltip(gauge), lbs(1234));
  host_.tick();
  EXPECT_EQ(drums(gauge), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_TRUE(host_.files().empty());
  host_.unload();
  EXPECT_EQ(stored(), "1234.500000");
  ASSERT_EQ(host_.files().size(), 1u);
  EXPECT_EQ(host_.files()[0].path, kFile);
  EXPECT_EQ(host_.files()[0].text, "1234.500000");
  EXPECT_TRUE(host_.files()[0].ok);
  EXPECT_EQ(host_.gauge_name(host_.files()[0].gauge), kMaster);
  // Nothing but the file itself was added to the folder.
  const auto entries = [](const fs::path& dir) {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  };
  EXPECT_EQ(entries(dir_), entries(PANEL_SOURCE_DIR "/tests/root") + 1);

  // Counted fuel carries over to the next load.
  settled_master(1500);
  count(1489.75);
  host_.unload();
  EXPECT_EQ(stored(), "1244.750000");
  host_.place(kMaster);
  EXPECT_EQ(tooltip(master()), lbs(1244));
}

// The file is read at the first initialization only: again before the first
// update, never after it.
TEST_F(TotalizerTest, ReadBeforeTheFirstUpdateOnly) {
  store("100");
  PlacedGauge& gauge = host_.place(kMaster);
  auto initialize = [&] {
    host_.call_module([&] { gauge.header->gauge_callback(gauge.header, 4, 0); });
  };
  store("200");
  initialize();
  EXPECT_EQ(tooltip(gauge), lbs(200));
  host_.tick();
  store("300");
  initialize();
  EXPECT_EQ(tooltip(gauge), lbs(200));
}

// A missing file is created empty at the first initialization; the amount
// starts at 0 and is written at unload.
TEST_F(TotalizerTest, MissingFileIsCreatedEmpty) {
  ASSERT_FALSE(fs::exists(dir_ / kFile));
  PlacedGauge& gauge = host_.place(kMaster);
  EXPECT_TRUE(fs::exists(dir_ / kFile));
  EXPECT_EQ(stored(), "");
  EXPECT_EQ(tooltip(gauge), lbs(0));
  host_.unload();
  EXPECT_EQ(stored(), "0.000000");
}

// What bad stored input gives. A first line that is not a number gives 0, an
// empty file leaves the amount as it was (0 at load), an overlong line is
// converted from its first 19 characters. An amount of 9999.8 or more is
// shown and kept until the next counting step (unloaded before one, it is
// written back); a negative, infinite or NaN amount, or one beyond 32 bits,
// starts the counter at 0 at once, so it never reaches the drums or the
// tooltip and is not written back.
TEST_F(TotalizerTest, BadStoredInput) {
  const struct {
    const char* name;
    std::string file;
    int amount;
    std::vector<double> digits;
    const char* written;
  } cases[] = {
      {"not a number", "fuel\n1234.5", 0, {0, 0, 0, 0}, "0.000000"},
      {"empty first line", "\n1234.5", 0, {0, 0, 0, 0}, "0.000000"},
      {"empty file", "", 0, {0, 0, 0, 0}, "0.000000"},
      {"overlong decimals", "1234.5678901234567890123", 1234, {1, 2, 3, 4}, "1234.567890"},
      {"number after 19 characters", "0000000000000000000321.5", 0, {0, 0, 0, 0}, "0.000000"},
      {"overlong number", "123456789012345678901234", 0, {0, 0, 0, 0}, "0.000000"},
      {"negative", "-1234.5", 0, {0, 0, 0, 0}, "0.000000"},
      {"exactly the limit", "9999.8", 9999, {9, 9, 9, 9}, "9999.800000"},
      {"beyond the limit", "12000", 12000, {12, 0, 0, 0}, "12000.000000"},
      {"largest 32-bit", "2147483647", 2147483647, {255, 255, 255, 255}, "2147483647.000000"},
      {"beyond 32 bits", "2147483648", 0, {0, 0, 0, 0}, "0.000000"},
      {"huge", "1e300", 0, {0, 0, 0, 0}, "0.000000"},
      {"infinity", "inf", 0, {0, 0, 0, 0}, "0.000000"},
      {"infinity spelt out", "INFINITY", 0, {0, 0, 0, 0}, "0.000000"},
      {"minus infinity", "-inf", 0, {0, 0, 0, 0}, "0.000000"},
      {"NaN", "nan", 0, {0, 0, 0, 0}, "0.000000"},
      {"NaN with payload", "NAN(0x7ff)", 0, {0, 0, 0, 0}, "0.000000"},
      {"binary junk", std::string("\xff\x00\x12", 3), 0, {0, 0, 0, 0}, "0.000000"},
      {"just below the limit", "9999.799", 9999, {9, 9, 9, 9}, "9999.799000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.file);
    PlacedGauge& gauge = host_.place(kMaster);
    EXPECT_EQ(tooltip(gauge), lbs(c.amount));
    host_.tick();
    EXPECT_EQ(drums(gauge), c.digits);
    host_.unload();
    EXPECT_EQ(stored(), c.written);
  }
}

// A file that cannot be read (here a folder in its place) is skipped and
// never replaced (the host hears of the write not made); the gauge goes on.
TEST_F(TotalizerTest, FileThatCannotBeRead) {
  fs::create_directory(dir_ / kFile);
  PlacedGauge& gauge = settled_master(100);
  count(90);
  EXPECT_EQ(tooltip(gauge), lbs(10));
  host_.unload();
  EXPECT_TRUE(fs::is_directory(dir_ / kFile));
#if defined(_WIN32)
  // The Windows module makes no call the host could hear of.
  EXPECT_TRUE(host_.files().empty());
#else
  ASSERT_EQ(host_.files().size(), 1u);
  EXPECT_FALSE(host_.files()[0].ok);
#endif
}

// A stored amount at the limit stays until the next counting step, which
// sets it to 0 and adds nothing.
TEST_F(TotalizerTest, AStoredAmountAtTheLimitLastsUntilTheNextCountingStep) {
  store("9999.8");
  PlacedGauge& gauge = settled_master(500);
  EXPECT_EQ(tooltip(gauge), lbs(9999));
  EXPECT_EQ(drums(gauge), (std::vector<double>{9, 9, 9, 9}));
  count(490);
  EXPECT_EQ(tooltip(gauge), lbs(0));
  EXPECT_EQ(drums(gauge), (std::vector<double>{0, 0, 0, 0}));
  host_.unload();
  EXPECT_EQ(stored(), "0.000000");
}

// An amount of 9999.8 or more reached by counting is set back to 0 at the
// next counting step, which then adds nothing.
TEST_F(TotalizerTest, ExactlyTheLimitGoesBackToZero) {
  store("9999.0");
  PlacedGauge& gauge = settled_master(1000.8);
  count(1000.0);
  EXPECT_EQ(tooltip(gauge), lbs(9999));  // 9999.8 exactly
  EXPECT_EQ(drums(gauge), (std::vector<double>{9, 9, 9, 9}));
  count(990);
  EXPECT_EQ(tooltip(gauge), lbs(0));
  EXPECT_EQ(drums(gauge), (std::vector<double>{0, 0, 0, 0}));
  count(985);
  EXPECT_EQ(tooltip(gauge), lbs(5));
}

// Beyond the drums (a fall far larger than any tank) the digits saturate
// instead of wrapping, and the next step clears the amount.
TEST_F(TotalizerTest, AHugeFallSaturatesTheDigits) {
  PlacedGauge& gauge = settled_master(1e300);
  count(-1e300);
  EXPECT_EQ(drums(gauge), (std::vector<double>{255, 255, 255, 255}));
  count(0);
  EXPECT_EQ(drums(gauge), (std::vector<double>{0, 0, 0, 0}));
  host_.unload();
  EXPECT_EQ(stored(), "0.000000");
}

// The lever swings 5 per update: 0 to -40 in eight updates and back.
TEST_F(TotalizerTest, LeverSwings) {
  PlacedGauge& gauge = host_.place(kMaster);
  auto run = [&](int ticks) {
    std::vector<double> out;
    for (int i = 0; i < ticks; ++i) {
      host_.tick();
      out.push_back(gauge.elements[kLever].value);
    }
    return out;
  };
  EXPECT_EQ(run(2), (std::vector<double>{0, 0}));
  click_lever(gauge);
  EXPECT_EQ(run(10), (std::vector<double>{-5, -10, -15, -20, -25, -30, -35, -40, -40, -40}));
  click_lever(gauge);
  EXPECT_EQ(run(9), (std::vector<double>{-35, -30, -25, -20, -15, -10, -5, 0, 0}));
  click_lever(gauge);
  run(3);
  click_lever(gauge);  // back before the swing is done
  EXPECT_EQ(run(4), (std::vector<double>{-10, -5, 0, 0}));
  EXPECT_TRUE(host_.sounds().empty());
}

// The reset button works only with the lever swung away: it clicks, zeroes
// the amount and the drums, and shows the pressed button for 31 service
// calls, holding the amount at 0 meanwhile.
TEST_F(TotalizerTest, ResetOnlyWithTheLeverAway) {
  store("1234.5");
  PlacedGauge& gauge = settled_master(2000);
  EXPECT_TRUE(shown(gauge, kReleased));
  EXPECT_FALSE(shown(gauge, kPressed));
  click_reset(gauge);
  host_.tick();
  EXPECT_TRUE(host_.sounds().empty());
  EXPECT_EQ(tooltip(gauge), lbs(1234));

  click_lever(gauge);
  host_.tick(8);
  click_reset(gauge);
  ASSERT_EQ(host_.sounds().size(), 1u);
  EXPECT_EQ(host_.sounds()[0].name, "sound\\QMRT_Click2.wav");
  EXPECT_TRUE(host_.sounds()[0].found.has_value());
  EXPECT_EQ(tooltip(gauge), lbs(0));
  for (int k = 1; k <= 31; ++k) {
    host_.sim().set_float(791, 2000 - 10 * k);  // burning during the reset
    host_.sim().set_float(5, ++pacer_);
    host_.tick();
    ASSERT_TRUE(shown(gauge, kPressed)) << "update " << k;
    ASSERT_FALSE(shown(gauge, kReleased)) << "update " << k;
    ASSERT_EQ(tooltip(gauge), lbs(0)) << "update " << k;
  }
  // The 32nd call releases the button and no longer holds the amount, so
  // the fall counted in that update stays.
  count(1670);
  EXPECT_FALSE(shown(gauge, kPressed));
  EXPECT_TRUE(shown(gauge, kReleased));
  EXPECT_EQ(tooltip(gauge), lbs(20));
  count(1665);
  EXPECT_EQ(tooltip(gauge), lbs(25));
  EXPECT_EQ(drums(gauge), (std::vector<double>{0, 0, 2, 5}));
}

// With both on the panel the slave shows the master's drums, and lever and
// reset display run twice as fast, each gauge stepping the shared state.
TEST_F(TotalizerTest, SlaveBesideTheMaster) {
  store("1234.5");
  host_.place(kMaster);
  PlacedGauge& slave = host_.place(kSlave);
  host_.tick();
  EXPECT_EQ(drums(slave), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(tooltip(slave), lbs(1234));

  click_lever(slave, 140);
  std::vector<double> master_lever, slave_lever;
  for (int i = 0; i < 5; ++i) {
    host_.tick();
    master_lever.push_back(master().elements[kLever].value);
    slave_lever.push_back(slave.elements[kLever].value);
  }
  EXPECT_EQ(master_lever, (std::vector<double>{-5, -15, -25, -35, -40}));
  EXPECT_EQ(slave_lever, (std::vector<double>{-10, -20, -30, -40, -40}));

  click_reset(slave, 140);
  EXPECT_EQ(host_.sounds().size(), 1u);
  host_.tick(15);
  EXPECT_TRUE(shown(master(), kPressed));
  EXPECT_TRUE(shown(slave, kPressed));
  host_.tick();  // the 31st and 32nd service calls
  EXPECT_TRUE(shown(master(), kPressed));
  EXPECT_TRUE(shown(slave, kReleased));
  host_.tick();
  EXPECT_TRUE(shown(master(), kReleased));
  EXPECT_EQ(drums(slave), (std::vector<double>{0, 0, 0, 0}));

  host_.unload();
  ASSERT_EQ(host_.files().size(), 1u);  // written by the master alone
  EXPECT_EQ(host_.gauge_name(host_.files()[0].gauge), kMaster);
}

// Alone, the slave counts nothing and never touches the file: its drums
// stay at 0 while fuel burns; its lever and reset button still work.
TEST_F(TotalizerTest, SlaveAlone) {
  store("1234.5");
  host_.sim().set_float(769, 1);
  host_.sim().set_float(791, 2000);
  PlacedGauge& slave = host_.place(kSlave);
  host_.tick(96);
  for (double fuel : {1990.0, 1950.0, 1900.0}) count(fuel);
  EXPECT_EQ(drums(slave), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(tooltip(slave), lbs(0));

  click_reset(slave, 140);
  EXPECT_TRUE(host_.sounds().empty());
  click_lever(slave, 140);
  host_.tick(8);
  EXPECT_EQ(slave.elements[kLever].value, -40);
  click_reset(slave, 140);
  host_.tick();
  EXPECT_EQ(host_.sounds().size(), 1u);
  EXPECT_TRUE(shown(slave, kPressed));
  host_.tick(31);
  EXPECT_TRUE(shown(slave, kReleased));

  host_.unload();
  EXPECT_TRUE(host_.files().empty());
  EXPECT_EQ(stored(), "1234.5");
}

}  // namespace
