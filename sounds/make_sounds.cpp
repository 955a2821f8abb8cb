// Writes the panel's own sounds into a simulator main folder: the master
// warning tone and a short click for every click-sound name the gauges play.
//   make_sounds ROOT
#include <cstdio>
#include <filesystem>

#include "sounds/wave_writer.h"

namespace {

struct Click {
  const char* file;
  double seconds;
  double hertz;
};

// The names as they lie in the sound folder; the gauges ask for them in
// varying letter case.
constexpr Click kClicks[] = {
    {"Click3.wav", 0.04, 2400},         {"Click4.wav", 0.04, 1800},
    {"QMRT_Click2.wav", 0.05, 1500},    {"QMRT_Click3.wav", 0.05, 2000},
    {"qmrt_rsw_cl1.wav", 0.06, 900},    {"qmrt_rsw_cl2.wav", 0.06, 1100},
    {"dfd_audiopanel.wav", 0.05, 2600}, {"smblylnd.wav", 0.08, 700},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds ROOT\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Sound";
  std::filesystem::create_directories(folder);
  const sounds::PcmFormat format{.channels = 1, .samples_per_second = 22050, .bits_per_sample = 8};
  bool ok = sounds::write_file((folder / "1000Hz.wav").string(),
                               sounds::pcm_wave(format, sounds::tone_samples(22050, 1.0, 1000)));
  for (const Click& click : kClicks) {
    ok = sounds::write_file(
             (folder / click.file).string(),
             sounds::pcm_wave(format, sounds::click_samples(22050, click.seconds, click.hertz))) &&
         ok;
  }
  return ok ? 0 : 1;
}
