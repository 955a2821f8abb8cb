// The sound engine: sounds that loop and are started and stopped under
// program control, on the platform's sound device. Ten slots, each holding
// one wave file decoded whole into a static buffer at load time, so starting,
// stopping and the status query touch no file and allocate nothing. Results
// are 32-bit status codes: 0 success, negative failure.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound.h"

namespace vintra {

// The platform's status codes for an unspecified failure (E_FAIL) and for
// memory that could not be had (E_OUTOFMEMORY).
inline constexpr int32_t kErrorFail = static_cast<int32_t>(0x80004005);
inline constexpr int32_t kErrorOutOfMemory = static_cast<int32_t>(0x8007000E);
inline constexpr uint16_t kSoundSlotCount = 10;
// How often the restore of a lost buffer is tried before play gives up.
inline constexpr int kRestoreAttempts = 100;

// Reads a RIFF WAVE file: its format record, and its "data" chunk from the
// start as often as needed. Keeps the file open for as long as it lives.
class WaveReader {
 public:
  WaveReader() = default;
  ~WaveReader();
  WaveReader(const WaveReader&) = delete;
  WaveReader& operator=(const WaveReader&) = delete;

  int32_t open(const char* path);
  int32_t rewind_to_data();
  // Reads up to `count` bytes of the remaining data into `destination`.
  int32_t read(uint32_t count, uint8_t* destination, uint32_t* bytes_read);
  void close();

  // The wave format record: an 18-byte head and its extra bytes.
  const uint8_t* format() const { return format_.get(); }
  uint32_t format_size() const { return format_size_; }
  // Bytes of the data chunk not yet read.
  uint32_t remaining() const { return data_chunk_.size; }
  // Whether the file, by its size, holds all of them.
  bool holds_remaining() const;

 private:
  int32_t read_header();
  void free_format();

  std::unique_ptr<uint8_t[]> format_;
  uint32_t format_size_ = 0;
  PlatformRiffFile* file_ = nullptr;
  PlatformRiffChunk data_chunk_{};
  PlatformRiffChunk riff_chunk_{};
};

int32_t sound_open_device();
// 1 (and the device stays open) while any slot still holds a buffer.
int32_t sound_close_device();
void sound_load(uint16_t slot, const char* path);
// 1 playing, 0 not playing, E_FAIL when the slot holds no buffer.
int32_t sound_is_playing(uint16_t slot);
int32_t sound_play(uint16_t slot, int32_t looping);
void sound_stop(uint16_t slot, int32_t rewind);
int32_t sound_free(uint16_t slot);

// What a slot holds, for tests of the engine.
const WaveReader* sound_slot_reader(uint16_t slot);
PlatformSoundBuffer* sound_slot_buffer(uint16_t slot);
bool sound_device_open();

}  // namespace vintra
