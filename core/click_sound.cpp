// The click sound, in a file of its own: a module that plays no sound (the
// standby attitude indicator) links none of the sound service.
#include "core/module_frame.h"
#include "platform/platform.h"

namespace panel {

void play_click(const char* name) { platform_play_sound_file(name); }

}  // namespace panel
