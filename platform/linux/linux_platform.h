// The panel host's side of the Linux backend: where the simulator's main
// folder is, and who hears about the sounds the modules play.
#pragma once

#include "platform/platform.h"

extern "C" {

// Receives every sound request: the name exactly as the module gave it, and
// the file it resolved to (relative to the main folder, '/'-separated), or
// null when no file matched.
typedef void (*PlatformSoundSink)(void* context, const char* name, const char* found);

// Receives every stored-file write: the path as the module gave it, the text
// written and whether the write succeeded.
typedef void (*PlatformFileSink)(void* context, const char* path, const char* text,
                                 uint64_t size, int ok);

PANEL_PLATFORM_API void platform_linux_set_file_sink(PlatformFileSink sink, void* context);
PANEL_PLATFORM_API void platform_linux_set_root(const char* directory);
PANEL_PLATFORM_API void platform_linux_set_sound_sink(PlatformSoundSink sink, void* context);

// Total milliseconds requested through platform_sleep_ms so far. The backend
// does not really sleep: the panel host's clock is ticks, not wall time.
PANEL_PLATFORM_API uint64_t platform_linux_slept_ms();
}
