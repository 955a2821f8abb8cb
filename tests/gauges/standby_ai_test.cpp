// Standby attitude indicator: the sphere's pitch limit, the bank pointer, the
// OFF flag with its one-tick lag behind token 136, and the oldest format's own
// routines, through the real module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;

constexpr uint32_t kPitch = 78;
constexpr uint32_t kBank = 80;
constexpr uint32_t kPower = 136;

constexpr uint32_t kSphere = 1;
constexpr uint32_t kBankPointer = 2;
constexpr uint32_t kOffFlag = 3;

constexpr double kFlagShown = 1.0;
constexpr double kFlagHidden = -1.0;

class StandbyTest : public ::testing::Test {
 protected:
  StandbyTest() : host_(paneltest::real_modules()) {}

  PlacedGauge& place(double pitch, double bank, double power) {
    set(pitch, bank, power);
    return host_.place("QMRT_KX4_STBY_AI");
  }
  void set(double pitch, double bank, double power) {
    host_.sim().set_float(kPitch, pitch);
    host_.sim().set_float(kBank, bank);
    host_.sim().set_float(kPower, power);
  }
  PlacedGauge& gauge() { return *host_.find_gauge("QMRT_KX4_STBY_AI"); }
  const ElementState& element(uint32_t index) { return gauge().elements[index]; }
  double flag() { return element(kOffFlag).value; }

  Host host_;
};

// The sphere moves 2.8 pixels per degree of pitch and stops at ±43 degrees,
// ±120.4 pixels; it turns by the negative of the bank.
TEST_F(StandbyTest, SpherePitchIsLimitedToPlusMinus43) {
  place(0, 0, 100);
  const struct {
    double pitch, y;
  } cases[] = {{0, 0},      {12.5, 12.5}, {-30, -30}, {43, 43},    {-43, -43},
               {43.01, 43}, {60, 43},     {-60, -43}, {1e300, 43}, {-1e300, -43}};
  for (const auto& c : cases) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch));
    host_.sim().set_float(kPitch, c.pitch);
    host_.tick();
    EXPECT_EQ(element(kSphere).value_y, c.y);
    EXPECT_EQ(element(kSphere).value, 0.0);  // no horizontal source
  }
  host_.sim().set_float(kPitch, 60);
  host_.tick();
  const panel::Element& sphere = *element(kSphere).element;
  EXPECT_NEAR(element(kSphere).value_y * sphere.source_y.scale, 120.4, 1e-12);
  host_.sim().set_float(kBank, -30);
  host_.tick();
  EXPECT_EQ(element(kSphere).value_rotation, -30);
  EXPECT_EQ(sphere.source_rotation.scale, -1.0);
}

TEST_F(StandbyTest, BankPointerIsBankPlus90) {
  place(0, 0, 100);
  for (auto [bank, value] : std::vector<std::pair<double, double>>{
           {0, 90}, {-30, 60}, {30, 120}, {-90, 0}, {180, 270}, {-0.5, 89.5}}) {
    host_.sim().set_float(kBank, bank);
    host_.tick();
    EXPECT_EQ(element(kBankPointer).value, value) << "bank " << bank;
  }
}

// Beyond ±50 degrees of pitch, or with token 136 below 100, the flag shows.
TEST_F(StandbyTest, OffFlagFromPitchAndToken136) {
  const struct {
    double pitch, power, flag;
  } cases[] = {
      {0, 100, kFlagHidden},    {50, 100, kFlagHidden},    {-50, 100, kFlagHidden},
      {50.01, 100, kFlagShown}, {-50.01, 100, kFlagShown}, {60, 100, kFlagShown},
      {0, 99.9, kFlagShown},    {50, 99.9, kFlagShown},    {-60, 99.9, kFlagShown},
      {0, 100.5, kFlagHidden},  {0, 0, kFlagShown},        {49.99, 1e6, kFlagHidden},
  };
  place(0, 0, 100);
  for (const auto& c : cases) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", token 136 " + std::to_string(c.power));
    set(c.pitch, 0, c.power);
    host_.tick(2);  // token 136 reaches the flag a tick late
    EXPECT_EQ(flag(), c.flag);
  }
}

// Token 136 is refreshed after the element updates, so the flag follows it
// one tick late; pitch, read through the flag's own token, takes effect at
// once.
TEST_F(StandbyTest, OffFlagFollowsToken136OneTickLate) {
  place(0, 0, 100);
  host_.tick();
  EXPECT_EQ(flag(), kFlagHidden);
  host_.sim().set_float(kPower, 99.9);
  host_.tick();
  EXPECT_EQ(flag(), kFlagHidden);
  host_.tick();
  EXPECT_EQ(flag(), kFlagShown);
  host_.sim().set_float(kPower, 100);
  host_.tick();
  EXPECT_EQ(flag(), kFlagShown);
  host_.tick();
  EXPECT_EQ(flag(), kFlagHidden);
  host_.sim().set_float(kPitch, 50.01);
  host_.tick();
  EXPECT_EQ(flag(), kFlagShown);
  host_.sim().set_float(kPitch, 50);
  host_.tick();
  EXPECT_EQ(flag(), kFlagHidden);
}

// The gauge's own routines: install puts its elements and then its mouse list
// in place and registers it, initialize binds token 136 before any read of
// it, and kill unregisters the mouse list before the element list is killed.
TEST_F(StandbyTest, OwnRoutinesRegisterBindAndUnregisterInOrder) {
  place(0, 0, 100);
  EXPECT_TRUE(gauge().mouse_active);
  EXPECT_EQ(host_.help_ids(gauge()), (std::vector<uint32_t>{0xa004}));
  EXPECT_TRUE(host_.tooltips(gauge()).empty());
  EXPECT_EQ(gauge().elements.size(), 4u);
  host_.tick(3);
  host_.unload();
  EXPECT_EQ(host_.frame_calls(), (std::vector<FrameCallRecord>{
                                     {FrameCall::ListInstall, 0, 0, 0},
                                     {FrameCall::MouseInstall, 0, 0, 0},
                                     {FrameCall::MouseRegister, 0, 0, 0},
                                     {FrameCall::ListInitialize, 0, 0, 0},
                                     {FrameCall::InitializeVar, 0, kPower, 0},
                                     {FrameCall::FirstLookupVar, 0, kPower, 0},
                                     {FrameCall::MouseUnregister, 0, 0, 3},
                                     {FrameCall::ListKill, 0, 0, 3},
                                 }));
  EXPECT_EQ(host_.list_op(ListOp::Update).count, 3u);
  EXPECT_TRUE(host_.diagnostics().empty());
}

}  // namespace
