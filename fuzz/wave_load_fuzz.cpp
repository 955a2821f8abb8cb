// Feeds arbitrary bytes to the wave-file load path of the sound engine: the
// bytes become a file in a scratch main folder, which is loaded into slot 0,
// played, lost, restored and freed.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/software/software_platform.h"
#include "warning/sound_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    platform_software_set_root(fuzzing::scratch_root().c_str());
    platform_software_add_window("FS98MAIN", "fuzz");
    return fuzzing::scratch_root() + "/Sound/fuzz.wav";
  }();
  fuzzing::write_file(path, data, size);

  vintra::sound_open_device();
  vintra::sound_load(0, "sound\\FUZZ.wav");
  if (vintra::sound_is_playing(0) == 0) {
    vintra::sound_play(0, size & 1);
    platform_software_sound_advance(3);
    platform_software_sound_mark_lost(0);
    vintra::sound_play(0, 1);
    vintra::sound_stop(0, 0);
  }
  vintra::sound_free(0);
  vintra::sound_close_device();
  return 0;
}
