// Standby attitude indicator: the sphere's pitch limit, the bank pointer, the
// OFF flag with its one-tick lag behind token 136, and the oldest format's own
// routines, through the real module.
#include <gtest/gtest.h>

#include <cstring>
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

// The element records as that panel system reads them, byte by byte from
// the loaded module: the common fields, each source's token record directly
// followed by its update callback, then the kind's fields in their order.
// Offsets for 32-bit Windows (4-byte references, 8-byte aligned floats) and
// for the 64-bit Linux build (8-byte references).
struct RecordOffsets {
  std::size_t draw_flags, source, token_value, callback;  // the first source
  // Needle: the end of its three zero words, where its two words start.
  std::size_t needle_words;
  std::size_t icon_mode;
  // Sprite: scales, the y and rotation sources, texture scales and words.
  std::size_t x_scale, y_source, y_scale, rotation_source, rotation_scale, texture_scale,
      sprite_words;
};
#if __SIZEOF_POINTER__ == 4
constexpr RecordOffsets kAt{48, 64, 80, 96, 112, 100, 104, 112, 152, 160, 200, 208, 216};
#else
constexpr RecordOffsets kAt{64, 80, 104, 120, 144, 128, 128, 136, 184, 192, 240, 248, 256};
#endif
constexpr std::size_t kRef = sizeof(void*);

template <typename T>
T at(const void* record, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

// Calls the callback found at `offset` with a token record of this value.
double call_at(const void* record, std::size_t offset, double value) {
  const auto callback = at<panel::TokenUpdateCallback>(record, offset);
  if (callback == nullptr) return -999;
  panel::TokenRecord token{.id = 1, .value = value};
  return callback(&token);
}

TEST(StandbyRecords, ElementRecordsFollowTheOldestFormatFieldByField) {
  Host host(paneltest::real_modules());
  LoadedModule& module = host.load_module("QMRT_KX4_STBY_AI");
  ASSERT_EQ(module.gauges().size(), 1u);
  std::vector<const void*> records;
  for (const panel::OldElement* e = panel::old_background_of(module.gauges()[0]); e != nullptr;
       e = e->child_list ? e->child_list[0] : nullptr) {
    records.push_back(e);
  }
  ASSERT_EQ(records.size(), 4u);
  struct Common {
    uint32_t kind;
    int32_t resource, x, y, pivot_x, pivot_y;
    uint32_t flags;
  };
  const Common commons[] = {
      {0, 255, 0, 0, 0, 0, 0x11},
      {6, 4096, 47, 68, 166, 167, 0x11},
      {1, 4112, 165, 167, -66, 16, 0x3},
      {4, 4128, 74, 116, 0, 0, 0x7},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const void* r = records[i];
    EXPECT_EQ(at<uint32_t>(r, 0), commons[i].kind);
    EXPECT_EQ(at<int32_t>(r, 4), commons[i].resource);
    EXPECT_EQ(at<int32_t>(r, 8), commons[i].x);
    EXPECT_EQ(at<int32_t>(r, 12), commons[i].y);
    EXPECT_EQ(at<int32_t>(r, 24), commons[i].pivot_x);
    EXPECT_EQ(at<int32_t>(r, 28), commons[i].pivot_y);
    EXPECT_EQ(at<const void*>(r, 32), module.gauges()[0]);        // owning gauge
    const auto* failure = at<const uint32_t*>(r, 32 + 3 * kRef);  // key 8, action 0
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure[0], 8u);
    EXPECT_EQ(failure[1], 0u);
    EXPECT_EQ(failure[3], 0u);  // the end of the list
    EXPECT_EQ(at<uint32_t>(r, kAt.draw_flags), commons[i].flags);
    EXPECT_EQ(at<uint32_t>(r, kAt.draw_flags + 4), 0u);  // two reserved words
    EXPECT_EQ(at<uint32_t>(r, kAt.draw_flags + 8), 0u);
  }

  // Sphere: x source with no token and no callback, scale 1.0; y source on
  // token 78 limited to ±43, scale 2.8; rotation on token 80 with no
  // callback, scale -1.0; texture scales 0.65; the words 74 and 86.
  const void* sphere = records[1];
  EXPECT_EQ(at<uint32_t>(sphere, kAt.source), 0u);
  EXPECT_EQ(at<const void*>(sphere, kAt.callback), nullptr);
  EXPECT_EQ(at<double>(sphere, kAt.x_scale), 1.0);
  EXPECT_EQ(at<uint32_t>(sphere, kAt.y_source), kPitch);
  EXPECT_EQ(call_at(sphere, kAt.y_source + (kAt.callback - kAt.source), 60), 43);
  EXPECT_EQ(call_at(sphere, kAt.y_source + (kAt.callback - kAt.source), -12.5), -12.5);
  EXPECT_EQ(at<double>(sphere, kAt.y_scale), 2.8);
  EXPECT_EQ(at<uint32_t>(sphere, kAt.rotation_source), kBank);
  EXPECT_EQ(at<const void*>(sphere, kAt.rotation_source + (kAt.callback - kAt.source)), nullptr);
  EXPECT_EQ(at<double>(sphere, kAt.rotation_scale), -1.0);
  EXPECT_EQ(at<float>(sphere, kAt.texture_scale), 0.65f);
  EXPECT_EQ(at<float>(sphere, kAt.texture_scale + 4), 0.65f);
  EXPECT_EQ(at<int32_t>(sphere, kAt.sprite_words), 74);
  EXPECT_EQ(at<int32_t>(sphere, kAt.sprite_words + 4), 86);

  // Needle: token 80, its callback (value + 90) directly after, three zero
  // words (no table), then 30 and 167.
  const void* needle = records[2];
  EXPECT_EQ(at<uint32_t>(needle, kAt.source), kBank);
  EXPECT_EQ(at<double>(needle, kAt.token_value), 0.0);
  EXPECT_EQ(call_at(needle, kAt.callback, -30), 60);
  for (std::size_t b = kAt.callback + kRef; b < kAt.needle_words; ++b) {
    EXPECT_EQ(at<unsigned char>(needle, b), 0) << "byte " << b;
  }
  EXPECT_GE(kAt.needle_words - (kAt.callback + kRef), 3 * sizeof(uint32_t));
  EXPECT_EQ(at<int32_t>(needle, kAt.needle_words), 30);
  EXPECT_EQ(at<int32_t>(needle, kAt.needle_words + 4), 167);

  // Icon: token 78, the OFF flag's callback directly after, icon mode 1.
  const void* icon = records[3];
  EXPECT_EQ(at<uint32_t>(icon, kAt.source), kPitch);
  EXPECT_EQ(call_at(icon, kAt.callback, 51), kFlagShown);
  EXPECT_EQ(at<uint32_t>(icon, kAt.icon_mode), 1u);
}

}  // namespace
