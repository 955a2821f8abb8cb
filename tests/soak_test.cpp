// A long run of the whole example panel, for the suite's long mode (built
// with the sanitizers by scripts/test.sh --long): a million ticks with
// random, seeded token changes, clicks, drags, holds and wheel steps on
// random gauges, and a panel reload every 50,000 ticks, after which both
// stored files must hold one "%f" number the gauges can read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace panelhost;

constexpr uint64_t kTicks = 1'000'000;
constexpr uint64_t kReloadEvery = 50'000;

// Tokens the gauges and the example scenario read.
constexpr uint32_t kTokens[] = {
    1,   5,   10,  11,  13,  14,  60,  61,  67,  78,  80,  128, 129, 130, 131, 136, 141,
    148, 163, 164, 165, 166, 183, 291, 297, 307, 308, 320, 321, 328, 329, 364, 368, 401,
    440, 563, 564, 565, 566, 573, 574, 575, 576, 604, 619, 621, 624, 631, 639, 643, 658,
    740, 769, 784, 785, 786, 787, 791, 848, 876, 891, 892, 895, 896, 904, 905, 906};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Soak {
 public:
  explicit Soak(const fs::path& dir) : host_(paneltest::real_modules(dir.string())) {
    std::ifstream in(PANEL_SOURCE_DIR "/examples/panel.cfg");
    std::string error;
    if (!parse_panel_config(in, config_, error)) throw std::runtime_error(error);
  }

  void place() { place_panel(host_, config_); }
  Host& host() { return host_; }

  // A value for a token: mostly the everyday range of levers, temperatures
  // and quantities, now and then a switch position or something extreme.
  double value() {
    switch (pick(8)) {
      case 0:
        return static_cast<double>(pick(2));
      case 1:
        return std::uniform_real_distribution<double>(-1e12, 1e12)(random_);
      case 2:
        return std::uniform_real_distribution<double>(-1, 1)(random_);
      default:
        return std::uniform_real_distribution<double>(-100, 20000)(random_);
    }
  }

  void act() {
    const auto& gauges = host_.gauges();
    PlacedGauge& gauge = *gauges[pick(static_cast<uint32_t>(gauges.size()))];
    const int32_t w = std::max<int32_t>(gauge.size.width, 1);
    const int32_t h = std::max<int32_t>(gauge.size.height, 1);
    const auto x = static_cast<int32_t>(pick(static_cast<uint32_t>(w)));
    const auto y = static_cast<int32_t>(pick(static_cast<uint32_t>(h)));
    switch (pick(4)) {
      case 0:
        host_.click(gauge, x, y);
        break;
      case 1: {
        const auto x2 = static_cast<int32_t>(pick(static_cast<uint32_t>(w)));
        const auto y2 = static_cast<int32_t>(pick(static_cast<uint32_t>(h)));
        host_.drag(gauge, x, y, x2, y2, 1 + static_cast<int>(pick(5)));
        break;
      }
      case 2:
        host_.hold(gauge, x, y, 1 + static_cast<int>(pick(4)));
        break;
      default:
        host_.wheel(gauge, x, y, pick(2) == 0);
        break;
    }
  }

  void change_tokens() {
    for (uint32_t n = pick(4); n > 0; --n) {
      host_.sim().set_float(kTokens[pick(static_cast<uint32_t>(std::size(kTokens)))], value());
    }
  }

  uint32_t pick(uint32_t below) {
    return std::uniform_int_distribution<uint32_t>(0, below - 1)(random_);
  }

 private:
  Host host_;
  PanelConfig config_;
  std::mt19937_64 random_{18};
};

// Text as "%f" writes a number: an optional minus, digits, a point and six
// decimals.
bool fixed_point(const std::string& text) {
  const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t point = text.find('.');
  auto digits = [&](std::size_t from, std::size_t to) {
    return from < to && std::all_of(text.begin() + from, text.begin() + to,
                                    [](char c) { return c >= '0' && c <= '9'; });
  };
  return point != std::string::npos && digits(start, point) && text.size() == point + 7 &&
         digits(point + 1, text.size());
}

// Each stored file holds one "%f" number that reads back within what its
// gauge keeps.
void expect_stored_files(const fs::path& dir, uint64_t tick) {
  const std::string totalizer = read_text(dir / "fueltotalizer1.dat");
  const std::string toebrakes = read_text(dir / "vintra_toebrakes.dat");
  SCOPED_TRACE("tick " + std::to_string(tick));
  ASSERT_TRUE(fixed_point(totalizer)) << totalizer;
  ASSERT_TRUE(fixed_point(toebrakes)) << toebrakes;
  const double exponent = std::strtod(toebrakes.c_str(), nullptr);
  EXPECT_TRUE(exponent >= 0.000001 && exponent < 1e19) << toebrakes;
}

TEST(Soak, AMillionTicksOfTheWholePanelWithRandomInputAndReloads) {
  const fs::path previous = fs::current_path();
  char pattern[] = "/tmp/soak_test_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  fs::copy(PANEL_SOURCE_DIR "/tests/root", dir, fs::copy_options::recursive);
  fs::current_path(dir);
  {
    Soak soak(dir);
    soak.place();
    uint64_t reloads = 0;
    for (uint64_t tick = 1; tick <= kTicks; ++tick) {
      soak.change_tokens();
      if (soak.pick(20) == 0) soak.act();
      soak.host().tick();
      if (tick % kReloadEvery == 0) {
        // Gone before the unload, so what is found after it was written by it.
        fs::remove(dir / "fueltotalizer1.dat");
        fs::remove(dir / "vintra_toebrakes.dat");
        soak.host().unload();
        expect_stored_files(dir, tick);
        if (HasFatalFailure()) break;
        soak.place();
        ++reloads;
      }
    }
    EXPECT_EQ(reloads, kTicks / kReloadEvery);
  }
  fs::current_path(previous);
  fs::remove_all(dir);
}

}  // namespace
