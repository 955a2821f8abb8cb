// Operating-system services the modules call directly, outside the panel
// service table: playing a wave file by name, and a short sleep. The
// software backend, the host's on Linux and on Windows, does this in
// software and lets the panel host observe it; see
// platform/software/software_platform.h.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define PANEL_PLATFORM_API
#else
#define PANEL_PLATFORM_API __attribute__((visibility("default")))
#endif

extern "C" {

// Starts asynchronous playback of a wave file named by a path relative to the
// simulator's main folder, backslash-separated, in any letter case. Returns at
// once; a new sound cuts off one still playing. A missing file is not
// reported.
PANEL_PLATFORM_API void platform_play_sound_file(const char* name);

// Replaces the file at `path` (relative to the current directory, which is
// the simulator's main folder) with `size` bytes of `text`, atomically: the
// bytes go to a temporary file beside it, which is then renamed over it, so
// a crash never leaves a half-written file. Returns 0 on success, -1 when the
// file could not be written (the old file, if any, is then left as it was).
PANEL_PLATFORM_API int platform_replace_file(const char* path, const char* text, uint64_t size);

#if !defined(_WIN32)
// A write of the file at `path` that is not made, because what stands there
// could not be read when the gauge read it: the host hears of it as of a
// write that failed.
PANEL_PLATFORM_API void platform_keep_file(const char* path, const char* text, uint64_t size);
#endif

// Results of platform_read_file besides a count of bytes.
inline constexpr int64_t kPlatformFileMissing = -1;
inline constexpr int64_t kPlatformFileUnreadable = -2;

// Reads up to `capacity` bytes from the start of the file at `path`
// (relative to the current directory) into `buffer`, without waiting on
// anything that is not a regular file. Returns the count of bytes read (0
// for an empty file), kPlatformFileMissing when nothing is at `path`, or
// kPlatformFileUnreadable when something is there that cannot be read: a
// file without read permission, a folder, a named pipe or a device.
PANEL_PLATFORM_API int64_t platform_read_file(const char* path, char* buffer, uint64_t capacity);

// Suspends the calling thread for about `milliseconds`.
PANEL_PLATFORM_API void platform_sleep_ms(uint32_t milliseconds);
}
