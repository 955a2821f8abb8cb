// Click sounds and the short sleep on Windows: the system plays a wave file
// by name on its own, asynchronously, and a new sound cuts off one still
// playing. Names are relative to the current directory, the simulator's main
// folder; the file system matches them without regard to letter case. A
// missing file stays silent rather than playing the system's default sound.
// windows.h first: the others build on it.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include "platform/platform.h"

extern "C" {

void platform_play_sound_file(const char* name) {
  if (name == nullptr) return;
  PlaySoundA(name, nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
}

void platform_sleep_ms(uint32_t milliseconds) { Sleep(milliseconds); }
}
