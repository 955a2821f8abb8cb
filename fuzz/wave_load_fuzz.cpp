// Feeds arbitrary bytes to the wave-file load path of the sound engine: the
// bytes become a file in a scratch main folder, which is loaded into slot 0,
// played, lost, restored and freed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/linux_platform.h"
#include "warning/sound_engine.h"

namespace {

std::string scratch_root() {
  static std::string root = [] {
    char pattern[] = "/tmp/wave_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    const std::string dir = made;
    const std::string sound = dir + "/Sound";
    if (mkdir(sound.c_str(), 0755) != 0) std::abort();
    platform_linux_set_root(dir.c_str());
    platform_linux_add_window("FS98MAIN", "fuzz");
    return dir;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = scratch_root() + "/Sound/fuzz.wav";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  vintra::sound_open_device();
  vintra::sound_load(0, "sound\\FUZZ.wav");
  if (vintra::sound_is_playing(0) == 0) {
    vintra::sound_play(0, size & 1);
    platform_linux_sound_advance(3);
    platform_linux_sound_mark_lost(0);
    vintra::sound_play(0, 1);
    vintra::sound_stop(0, 0);
  }
  vintra::sound_free(0);
  vintra::sound_close_device();
  return 0;
}
