// The operating system's sound services that the sound engine stands on: a
// sound device with sound buffers the engine fills and starts, stops and
// rewinds itself, buffered reading of RIFF files, and the simulator's main
// window that the device is attached to. Results are 32-bit status codes:
// 0 for success, negative for failure.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern "C" {

inline constexpr int32_t kPlatformOk = 0;
inline constexpr int32_t kPlatformFail = static_cast<int32_t>(0x80004005);
inline constexpr int32_t kPlatformOutOfMemory = static_cast<int32_t>(0x8007000E);
inline constexpr int32_t kPlatformInvalidParam = static_cast<int32_t>(0x80070057);
inline constexpr int32_t kPlatformBufferLost = static_cast<int32_t>(0x88780096);

// ---- Sound device and buffers -------------------------------------------------

typedef struct PlatformSoundDevice PlatformSoundDevice;
typedef struct PlatformSoundBuffer PlatformSoundBuffer;

// Buffer description flags.
inline constexpr uint32_t kSoundBufferStatic = 0x2;
inline constexpr uint32_t kSoundBufferSoftware = 0x8;
// The largest buffer the platform accepts, in bytes.
inline constexpr uint32_t kSoundBufferMaxBytes = 0x0FFFFFFF;
// Cooperative level: normal.
inline constexpr uint32_t kSoundLevelNormal = 1;
// Buffer status bits.
inline constexpr uint32_t kSoundStatusPlaying = 0x1;
inline constexpr uint32_t kSoundStatusLost = 0x2;
inline constexpr uint32_t kSoundStatusLooping = 0x4;
// Play flags.
inline constexpr uint32_t kSoundPlayLooping = 0x1;

// A wave format record: the 18-byte head below, followed by `extra_size`
// bytes. Read and write its fields with memcpy at these offsets.
struct PlatformWaveFormat {
  uint16_t format_tag = 0;  // 1 = PCM
  uint16_t channels = 0;
  uint32_t samples_per_second = 0;
  uint32_t average_bytes_per_second = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  uint16_t extra_size = 0;
};
inline constexpr uint32_t kWaveFormatHeadBytes = 18;

struct PlatformBufferDesc {
  uint32_t size = 0;  // 20, the description's size on the platform
  uint32_t flags = 0;
  uint32_t bytes = 0;
  uint32_t reserved = 0;
  const void* format = nullptr;  // a wave format record, at least its 18-byte head
};
inline constexpr uint32_t kBufferDescSize = 20;

PANEL_PLATFORM_API int32_t platform_sound_create_device(PlatformSoundDevice** device);
PANEL_PLATFORM_API void platform_sound_release_device(PlatformSoundDevice* device);
PANEL_PLATFORM_API int32_t platform_sound_set_cooperative_level(PlatformSoundDevice* device,
                                                                void* window, uint32_t level);
PANEL_PLATFORM_API int32_t platform_sound_create_buffer(PlatformSoundDevice* device,
                                                        const PlatformBufferDesc* desc,
                                                        PlatformSoundBuffer** buffer);
PANEL_PLATFORM_API void platform_sound_release_buffer(PlatformSoundBuffer* buffer);
PANEL_PLATFORM_API int32_t platform_sound_get_status(PlatformSoundBuffer* buffer, uint32_t* status);
PANEL_PLATFORM_API int32_t platform_sound_play(PlatformSoundBuffer* buffer, uint32_t flags);
PANEL_PLATFORM_API int32_t platform_sound_stop(PlatformSoundBuffer* buffer);
PANEL_PLATFORM_API int32_t platform_sound_set_position(PlatformSoundBuffer* buffer,
                                                       uint32_t position);
// Locks `bytes` from `offset` for writing: the first region and, where the
// range wraps round the end, a second one (null and 0 otherwise).
PANEL_PLATFORM_API int32_t platform_sound_lock(PlatformSoundBuffer* buffer, uint32_t offset,
                                               uint32_t bytes, void** first, uint32_t* first_bytes,
                                               void** second, uint32_t* second_bytes,
                                               uint32_t flags);
PANEL_PLATFORM_API int32_t platform_sound_unlock(PlatformSoundBuffer* buffer, void* first,
                                                 uint32_t first_bytes, void* second,
                                                 uint32_t second_bytes);
// Recovers a lost buffer; its contents must be written again afterwards.
PANEL_PLATFORM_API int32_t platform_sound_restore(PlatformSoundBuffer* buffer);

// The top-level window of the given class (and title, when not null), or null.
PANEL_PLATFORM_API void* platform_find_window(const char* class_name, const char* title);

// ---- Buffered RIFF file reading ------------------------------------------------

typedef struct PlatformRiffFile PlatformRiffFile;

inline constexpr uint32_t kRiffOpenBufferedRead = 0x10000;
inline constexpr uint32_t kRiffFindChunk = 0x10;
inline constexpr uint32_t kRiffFindRiff = 0x20;
inline constexpr int kRiffSeekSet = 0;
inline constexpr int kRiffSeekCurrent = 1;
inline constexpr int kRiffSeekEnd = 2;

// Four-character code, first character in the low byte.
constexpr uint32_t riff_code(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

struct PlatformRiffChunk {
  uint32_t id = 0;
  uint32_t size = 0;         // bytes of the chunk's data
  uint32_t form_type = 0;    // RIFF and LIST chunks
  uint32_t data_offset = 0;  // file offset of the chunk's data
  uint32_t flags = 0;
};

// Direct access to the file's read buffer: bytes from `next` up to
// `end_read` are the file's next bytes.
struct PlatformRiffIo {
  uint8_t* next;
  uint8_t* end_read;
};

PANEL_PLATFORM_API PlatformRiffFile* platform_riff_open(const char* path, uint32_t flags);
PANEL_PLATFORM_API int32_t platform_riff_close(PlatformRiffFile* file);
// Enters the chunk at the current position; with kRiffFindChunk (or
// kRiffFindRiff) it first skips chunks until one with `chunk->id` (and
// `chunk->form_type`), staying within `parent` when given. 0 on success.
PANEL_PLATFORM_API int32_t platform_riff_descend(PlatformRiffFile* file, PlatformRiffChunk* chunk,
                                                 const PlatformRiffChunk* parent, uint32_t flags);
// Leaves the chunk: moves to the end of its data (and its pad byte).
PANEL_PLATFORM_API int32_t platform_riff_ascend(PlatformRiffFile* file, PlatformRiffChunk* chunk,
                                                uint32_t flags);
// The count of bytes read, or -1.
PANEL_PLATFORM_API int32_t platform_riff_read(PlatformRiffFile* file, void* destination,
                                              int32_t bytes);
// The new position, or -1.
PANEL_PLATFORM_API int32_t platform_riff_seek(PlatformRiffFile* file, int32_t offset, int origin);
PANEL_PLATFORM_API int32_t platform_riff_get_info(PlatformRiffFile* file, PlatformRiffIo* io);
// Hands back the bytes used up to `io->next` and refills the read buffer.
PANEL_PLATFORM_API int32_t platform_riff_advance(PlatformRiffFile* file, PlatformRiffIo* io,
                                                 uint32_t flags);
PANEL_PLATFORM_API int32_t platform_riff_set_info(PlatformRiffFile* file, const PlatformRiffIo* io);
}
