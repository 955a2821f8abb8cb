// The panel host's side of the software backend: where the simulator's main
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
typedef void (*PlatformFileSink)(void* context, const char* path, const char* text, uint64_t size,
                                 int ok);

PANEL_PLATFORM_API void platform_software_set_file_sink(PlatformFileSink sink, void* context);
// Why the last stored-file write that failed did, for the person to read.
PANEL_PLATFORM_API const char* platform_software_file_error();
PANEL_PLATFORM_API void platform_software_set_root(const char* directory);
PANEL_PLATFORM_API void platform_software_set_sound_sink(PlatformSoundSink sink, void* context);

// ---- Windows and the sound device ----

// Makes a top-level window of this class known, as the simulator's main
// window "FS98MAIN" is on the real system.
PANEL_PLATFORM_API void platform_software_add_window(const char* class_name, const char* title);
PANEL_PLATFORM_API void platform_software_remove_windows();

// Failures the host can provoke, each for the next `times` calls.
enum PlatformSoundFailure {
  kSoundFailDeviceCreate = 0,
  kSoundFailBufferCreate = 1,
  kSoundFailRestore = 2,  // e.g. with the still-lost code 0x88780096
  kSoundFailReserved = 3,
};
PANEL_PLATFORM_API void platform_software_sound_fail(enum PlatformSoundFailure what, int32_t code,
                                                     uint32_t times);

// The host clock: playing buffers advance by their format's bytes per second
// at this many ticks a second, wrapping when looping.
#define kSoundTicksPerSecond 18u
PANEL_PLATFORM_API void platform_software_sound_advance(uint32_t ticks);

struct PlatformSoftwareBufferInfo {
  uint32_t id;
  uint32_t flags;
  uint32_t bytes;
  uint32_t position;
  uint32_t average_bytes_per_second;
  uint32_t format_bytes;
  bool playing;
  bool looping;
  bool lost;
  const uint8_t* data;  // null until the buffer was first written
};
// Live buffers in creation order.
PANEL_PLATFORM_API uint32_t platform_software_sound_buffer_count();
PANEL_PLATFORM_API int platform_software_sound_buffer_info(uint32_t index,
                                                           struct PlatformSoftwareBufferInfo* info);
// Marks a live buffer lost, as the system does when another program takes
// the sound hardware: it stops and its bytes are gone until restored.
PANEL_PLATFORM_API void platform_software_sound_mark_lost(uint32_t index);
PANEL_PLATFORM_API uint32_t platform_software_sound_device_count();

// Hears every play (action 1) and stop (action 0) of a buffer, with its play
// position in bytes.
typedef void (*PlatformToneSink)(void* context, uint32_t buffer_id, int action, int loop,
                                 uint32_t position);
PANEL_PLATFORM_API void platform_software_set_tone_sink(PlatformToneSink sink, void* context);

// Total milliseconds requested through platform_sleep_ms so far. The backend
// does not really sleep: the panel host's clock is ticks, not wall time.
PANEL_PLATFORM_API uint64_t platform_software_slept_ms();
}
