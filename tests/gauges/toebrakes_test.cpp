// Toe brakes: calibration, the brake curve, the choice between the two
// deflections, dead zones, hold and suspension, the token-60 gate, the
// tailwheel lock and the stored exponent in "vintra_toebrakes.dat". Every
// test runs in a temporary folder of its own, which is both the host's root
// and the process's current directory, where the gauge keeps its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace panelhost;
using paneltest::Key;

constexpr uint32_t kGate = 60;
constexpr uint32_t kSuspension = 61;
constexpr uint32_t kBrakeNegative = 320;
constexpr uint32_t kBrakePositive = 321;
constexpr uint32_t kDeflection1 = 786;
constexpr uint32_t kDeflection2 = 784;
constexpr const char* kLock = "(A:Tailwheel Lock On,bool)";
constexpr const char* kFile = "vintra_toebrakes.dat";

// Calibrated maxima; powers of two keep the ratios below exact.
constexpr double kMax1 = 0.5;
constexpr double kMax2 = 0.25;

constexpr Key kReleaseNegative{66387, -16384};
constexpr Key kReleasePositive{66388, -16384};
constexpr Key kToggleLock{66541, 0};

class ToeBrakeTest : public ::testing::Test {
 protected:
  ToeBrakeTest() {
    char pattern[] = "/tmp/toebrakes_test_XXXXXX";
    dir_ = mkdtemp(pattern);
    previous_dir_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~ToeBrakeTest() override {
    host_.reset();  // unloads: the last pre-kill writes its file here
    fs::current_path(previous_dir_);
    fs::remove_all(dir_);
  }

  // Places the gauge, with the stored file holding `stored` if given.
  void start(std::optional<std::string> stored = std::nullopt) {
    host_.reset();
    if (stored) std::ofstream(dir_ / kFile, std::ios::binary) << *stored;
    host_ = std::make_unique<Host>(paneltest::real_modules(dir_.string()));
    host_->set_model_enabled(false);
    host_->place("Vintra Toebrakes");
  }

  Host& host() { return *host_; }
  void set(uint32_t token, double value) { host_->sim().set_float(token, value); }

  std::vector<Key> tick_keys() {
    const std::size_t from = host_->sim().keys().size();
    host_->tick();
    return paneltest::keys_since(*host_, from);
  }

  // Calibrated and operating, gate open, deflections at rest.
  void operate(std::optional<std::string> stored = std::nullopt) {
    start(std::move(stored));
    set(kGate, 1);
    set(kDeflection1, kMax1);
    set(kDeflection2, kMax2);
    host_->tick();
    set(kDeflection1, 0);
    set(kDeflection2, 0);
    host_->tick();
  }

  std::vector<Key> brake(double d, double h) {
    set(kDeflection1, d);
    set(kDeflection2, h);
    return tick_keys();
  }

  std::optional<std::string> stored_text() const {
    std::ifstream in(dir_ / kFile, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  fs::path previous_dir_;
  std::unique_ptr<Host> host_;
};

TEST_F(ToeBrakeTest, CalibratesMaximaThenWaitsForBothDeflectionsAtZero) {
  start();
  set(kGate, 1);
  const std::vector<Key> out{{65690, 0}, {65613, 0}};
  EXPECT_EQ(tick_keys(), out);  // both 0
  set(kDeflection1, 0.4);
  EXPECT_EQ(tick_keys(), out);  // one positive only
  set(kDeflection2, kMax2);
  set(kDeflection1, kMax1);
  // Both positive: the maxima are taken, and centring starts in the same tick.
  EXPECT_EQ(tick_keys(), (std::vector<Key>{{65690, 0}, {65613, 0}, {65612, 0}}));
  set(kDeflection1, 0.9);  // no longer taken as a maximum
  set(kDeflection2, 0);
  EXPECT_EQ(tick_keys(), (std::vector<Key>{{65612, 0}}));
  set(kDeflection1, 1e-9);
  EXPECT_EQ(tick_keys(), (std::vector<Key>{{65612, 0}}));
  set(kDeflection1, 0);
  EXPECT_EQ(tick_keys(), (std::vector<Key>{{65612, 0}}));  // operating from here on
  EXPECT_TRUE(tick_keys().empty());                        // both exactly 0: nothing
  // The maxima are those of the first tick with both positive.
  EXPECT_EQ(brake(kMax1 / 2, 0), (std::vector<Key>{{66388, -2436}}));
  EXPECT_EQ(brake(0, -kMax2 / 2), (std::vector<Key>{{66387, -2436}}));
}

TEST_F(ToeBrakeTest, NoBrakingBeforeCalibrationEnds) {
  start();
  set(kGate, 1);
  set(kDeflection1, -0.3);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(tick_keys(), (std::vector<Key>{{65690, 0}, {65613, 0}}));
  }
}

TEST_F(ToeBrakeTest, BrakeLevelFollowsTheCurveOfTheStoredExponent) {
  operate();
  struct Level {
    double r;
    int32_t level;
  };
  const Level levels[] = {{0.1, -13735}, {0.25, -9647}, {0.5, -2436}, {0.75, 5574},
                          {0.9, 11190},  {1.0, 16384},  {1.5, 16384}};
  for (const Level& c : levels) {
    SCOPED_TRACE(c.r);
    EXPECT_EQ(brake(c.r * kMax1, 0), (std::vector<Key>{{66388, c.level}}));   // positive, 1
    EXPECT_EQ(brake(-c.r * kMax1, 0), (std::vector<Key>{{66387, c.level}}));  // negative, 1
    EXPECT_EQ(brake(0, c.r * kMax2), (std::vector<Key>{{66388, c.level}}));   // positive, 2
    EXPECT_EQ(brake(0, -c.r * kMax2), (std::vector<Key>{{66387, c.level}}));  // negative, 2
  }
}

TEST_F(ToeBrakeTest, CaseAndDeflectionChoiceWithDeadZonesAndTies) {
  operate();
  set(kBrakeNegative, 0);
  set(kBrakePositive, 0);
  struct Case {
    const char* name;
    double d, h;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"negative, follows 1", -0.25, -0.1, {{66387, -2436}}},
      {"negative, follows 2", -0.04, -0.1875, {{66387, 5574}}},
      {"negative tie goes to 2", 0.53 * -0.125, -0.125, {{66387, -2436}}},
      {"positive, follows 1", 0.05, 0.05, {{66388, -13735}}},
      {"positive, follows 2", 0.1, 0.225, {{66388, 11190}}},
      {"positive tie goes to 2", 0.53 * 0.0625, 0.0625, {{66388, -9647}}},
      {"negative is tested first", -0.25, 0.2, {{66387, -2436}}},
      {"d at its dead zone edge", -0.031416, 0, {kToggleLock, kReleaseNegative, kReleasePositive}},
      {"d past it", -0.0315, 0, {{66387, -14721}}},
      {"d at the positive edge", 0.031416, 0, {kToggleLock, kReleaseNegative, kReleasePositive}},
      {"h at its dead zone edge", 0, 0.021, {kToggleLock, kReleaseNegative, kReleasePositive}},
      {"h past it", 0, 0.0211, {{66388, -14152}}},
      {"h at the negative edge", 0, -0.021, {kToggleLock, kReleaseNegative, kReleasePositive}},
      {"both exactly 0", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is off: the lock keeps reading unlocked.
    EXPECT_EQ(brake(c.d, c.h), c.keys);
  }
}

TEST_F(ToeBrakeTest, ReleasesTheOtherBrakeAndSetsTheTailwheelLock) {
  operate();
  host().sim().set_calculator(kLock, 1);  // locked
  set(kBrakePositive, 1);
  EXPECT_EQ(brake(-0.25, 0), (std::vector<Key>{kToggleLock, kReleasePositive, {66387, -2436}}));
  set(kBrakePositive, 0);
  set(kBrakeNegative, 0.5);
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{kToggleLock, kReleaseNegative, {66388, -2436}}));
  host().sim().set_calculator(kLock, 0);  // unlocked: nothing to toggle while braking
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{kReleaseNegative, {66388, -2436}}));
  host().sim().set_calculator(kLock, 1);  // locked: nothing to toggle in neutral
  EXPECT_EQ(brake(0.01, 0), (std::vector<Key>{kReleaseNegative, kReleasePositive}));
}

TEST_F(ToeBrakeTest, WithTheModelTheLockToggleIsSentOnlyOncePerChange) {
  operate();
  host().set_model_enabled(true);
  EXPECT_EQ(brake(0.01, 0), (std::vector<Key>{kToggleLock, kReleaseNegative, kReleasePositive}));
  EXPECT_EQ(host().sim().calculator(kLock), 1);
  EXPECT_EQ(brake(0.01, 0), (std::vector<Key>{kReleaseNegative, kReleasePositive}));
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{kToggleLock, {66388, -2436}}));
  EXPECT_EQ(host().sim().calculator(kLock), 0);
  EXPECT_EQ(host().sim().number(kBrakePositive), -2436);
  // The negative side releases the positive brake only while it is above 0.
  EXPECT_EQ(brake(-0.45, 0), (std::vector<Key>{{66387, 11190}}));
  EXPECT_EQ(brake(0.45, 0), (std::vector<Key>{kReleaseNegative, {66388, 11190}}));
}

TEST_F(ToeBrakeTest, SuspensionAboveSixtyReleasesOnceAndHoldsOff) {
  operate();
  set(kSuspension, 60);
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{{66388, -2436}}));
  set(kSuspension, 60.001);
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{kReleaseNegative, kReleasePositive}));
  EXPECT_TRUE(brake(0.25, 0).empty());
  EXPECT_TRUE(brake(-0.45, 0).empty());
  set(kSuspension, 60);
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{{66388, -2436}}));
}

TEST_F(ToeBrakeTest, BothBrakesAboveFiveHoldUntilTheNegativeOneDrops) {
  operate();
  set(kBrakeNegative, 5);
  set(kBrakePositive, 5);
  EXPECT_EQ(brake(0.05, 0), (std::vector<Key>{kReleaseNegative, {66388, -13735}}));
  set(kBrakeNegative, 5.1);
  set(kBrakePositive, 5.1);
  EXPECT_TRUE(brake(0.05, 0).empty());  // the hold begins
  EXPECT_TRUE(brake(0.05, 0).empty());  // 5.1 captured
  EXPECT_TRUE(brake(0.05, 0).empty());  // not below it
  set(kBrakePositive, 9000);
  set(kBrakeNegative, 5.05);  // below the captured level: released, and braking resumes at once
  EXPECT_EQ(
      brake(0.05, 0),
      (std::vector<Key>{kReleaseNegative, kReleasePositive, kReleaseNegative, {66388, -13735}}));
  EXPECT_TRUE(brake(0.05, 0).empty());  // both still above 5: a new hold
  set(kBrakeNegative, 0);
  EXPECT_EQ(brake(0.05, 0), (std::vector<Key>{{66388, -13735}}));
}

TEST_F(ToeBrakeTest, GateOtherThanExactlyOneReleasesOnStaleLevels) {
  operate();
  set(kBrakeNegative, 10);
  EXPECT_TRUE(brake(0, 0).empty());  // refreshed with the gate at 1.0: 10
  set(kGate, 0.9999);
  set(kBrakeNegative, 0);  // not refreshed: the gauge still sees 10
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{kReleaseNegative, kReleasePositive}));
  EXPECT_TRUE(brake(0.25, 0).empty());  // held
  set(kGate, 1);
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{{66388, -2436}}));
}

struct Stored {
  const char* name;
  std::optional<std::string> text;  // nullopt: no file
  std::string written;              // at the pre-kill
  int32_t level_at_half;            // positive brake level at r = 0.5
};

void PrintTo(const Stored& stored, std::ostream* out) { *out << stored.name; }

class StoredExponentTest : public ToeBrakeTest, public ::testing::WithParamInterface<Stored> {};

// The exponent written at the pre-kill is read back as the same exponent at
// the next load, and written again unchanged.
TEST_P(StoredExponentTest, ReadAtStartAndReplacedAtEveryPreKill) {
  const Stored& c = GetParam();
  operate(c.text);
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{{66388, c.level_at_half}}));
  host().unload();
  EXPECT_EQ(stored_text(), c.written);
  ASSERT_FALSE(host().files().empty());
  EXPECT_EQ(host().files().back().path, kFile);
  EXPECT_EQ(host().files().back().text, c.written);
  EXPECT_TRUE(host().files().back().ok);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  operate();
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{{66388, c.level_at_half}}));
  host().unload();
  EXPECT_EQ(stored_text(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoredExponentTest,
    ::testing::Values(Stored{"Default", "0.800000", "0.800000", -2436},
                      Stored{"NumberThenLetters", "1.5abc", "1.500000", 4798},
                      Stored{"OnlyTheFirstLine", "  2.0\n0.5\n", "2.000000", 8192},
                      Stored{"AtMostNineteenCharacters", "1234567890123456789012",
                             "1234567890123456768.000000", 16384},
                      Stored{"Empty", "", "0.800000", -2436},
                      Stored{"Missing", std::nullopt, "0.800000", -2436},
                      // A line without a usable exponent keeps the default, and the file
                      // is mended at the pre-kill.
                      Stored{"OnlyALineEnd", "\n", "0.800000", -2436},
                      Stored{"Letters", "brakes", "0.800000", -2436},
                      Stored{"Zero", "0.000000", "0.800000", -2436},
                      Stored{"Negative", "-1.5", "0.800000", -2436},
                      Stored{"NotANumber", "nan", "0.800000", -2436},
                      Stored{"Infinite", "inf", "0.800000", -2436},
                      Stored{"Overflowing", "1e999", "0.800000", -2436},
                      // Kept only where the written form reads back as the same value:
                      // from 0.000001 ("%f" writes nothing smaller above 0) to below
                      // 10^19 (19 integer digits fit the 19 characters read back).
                      Stored{"Smallest", "0.000001", "0.000001", -16383},
                      Stored{"BelowTheSmallest", "0.0000009", "0.800000", -2436},
                      Stored{"Subnormal", "1e-320", "0.800000", -2436},
                      Stored{"Largest", "9999999999999997952", "9999999999999997952.000000", 16384},
                      Stored{"TenToTheNineteen", "1e19", "0.800000", -2436},
                      Stored{"TenToTheTwenty", "1e20", "0.800000", -2436}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToeBrakeTest, MissingFileIsCreatedEmptyAtStart) {
  start();
  EXPECT_EQ(stored_text(), "");
  ASSERT_EQ(host().files().size(), 1u);
  EXPECT_EQ(host().files()[0].text, "");
  host().unload();
  EXPECT_EQ(stored_text(), "0.800000");
}

TEST_F(ToeBrakeTest, AFolderInTheFilesPlaceIsLeftAloneAndTheDefaultKept) {
  // A folder in the file's place cannot be read, so it is never replaced;
  // the host hears of the write that was not made.
  fs::create_directory(dir_ / kFile);
  operate();
  EXPECT_EQ(brake(0.25, 0), (std::vector<Key>{{66388, -2436}}));
  host().unload();
#if defined(_WIN32)
  // The Windows module makes no call the host could hear of.
  EXPECT_TRUE(host().files().empty());
#else
  ASSERT_EQ(host().files().size(), 1u);
  EXPECT_FALSE(host().files()[0].ok);
#endif
  EXPECT_TRUE(fs::is_directory(dir_ / kFile));
}

}  // namespace
