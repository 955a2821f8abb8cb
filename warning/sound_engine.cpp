/*
 * Loads wave files into platform sound buffers kept in a fixed slot table, and plays, stops and
 * frees them by slot number. A load first has WaveReader parse the file and creates a buffer the
 * size of its data chunk, then copies the samples in. The reader stays in the slot afterwards with
 * its file open, because a buffer the system takes away has to be filled again before it can play.
 * One device pointer and the slot table are shared by the operations, so the device must be opened
 * before a load, and it is released only once no slot holds a buffer.
 */
#include "warning/sound_engine.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vintra {
namespace {

// The buffer is a raw platform handle that create_step and sound_free release by hand, while the
// reader frees itself. buffer_bytes is non-zero only while buffer is set, and it is the length
// every lock asks for.
struct SoundSlot {
  uint32_t buffer_bytes = 0;
  PlatformSoundBuffer* buffer = nullptr;
  std::unique_ptr<WaveReader> reader;
};

PlatformSoundDevice* sound_device = nullptr;
SoundSlot sound_slots[kSoundSlotCount];

constexpr uint16_t kPcm = 1;
constexpr uint32_t kFormatChunkMinimum = 16;
// The most one platform read takes (its count is a signed 32-bit number).
constexpr uint32_t kLargestRead = 0x40000000;

// Slot numbers from 10 up give null, which each caller checks before touching the slot.
SoundSlot* slot_at(uint16_t slot) { return slot < kSoundSlotCount ? &sound_slots[slot] : nullptr; }

// Empties the slot before anything can fail, so a second load into the same slot releases the
// earlier buffer, and a failed one leaves buffer null and buffer_bytes 0.
int32_t create_step(SoundSlot& s, const char* path) {
  s.reader.reset();
  if (s.buffer) platform_sound_release_buffer(s.buffer);
  s.buffer = nullptr;
  s.buffer_bytes = 0;
  s.reader.reset(new (std::nothrow) WaveReader);
  if (!s.reader) return kErrorOutOfMemory;
  if (s.reader->open(path) < 0) return kErrorFail;
  // The format pointer refers to memory the reader owns, so the reader must stay alive and
  // unchanged until the buffer has been created.
  const PlatformBufferDesc desc{.size = kBufferDescSize,
                                .flags = kSoundBufferStatic,
                                .bytes = s.reader->remaining(),
                                .reserved = 0,
                                .format = s.reader->format()};
  const int32_t hr = platform_sound_create_buffer(sound_device, &desc, &s.buffer);
  if (hr < 0) {
    s.buffer = nullptr;
    return hr;
  }
  s.buffer_bytes = desc.bytes;
  return 0;
}

// Reads the whole sound straight into the locked buffer; the reader is left
// at the start of the data again. Taken only when the file holds the whole
// sound, so the read cannot come up short.
int32_t fill_in_place(SoundSlot& s) {
  void* region = nullptr;
  uint32_t region_bytes = 0;
  if (const int32_t hr = platform_sound_lock(s.buffer, 0, s.buffer_bytes, &region, &region_bytes,
                                             nullptr, nullptr, 0);
      hr < 0) {
    return hr;
  }
  // Stays a failure if the locked region is smaller than the sound; nothing is read then, and the
  // region is cleared below.
  int32_t hr = kErrorFail;
  if (region_bytes >= s.buffer_bytes) {
    uint32_t got = 0;
    hr = s.reader->read(s.buffer_bytes, static_cast<uint8_t*>(region), &got);
    // Done after a failed read too, since read() has already lowered remaining() and a later
    // refill needs the full count again.
    s.reader->rewind_to_data();
  }
  // A read that failed part way (the file shrank, a read error) leaves
  // silence, not part of the sound.
  if (hr != 0) std::memset(region, 0, region_bytes);
  // The unlock runs on success and failure alike, reporting 0 bytes written when the read failed.
  platform_sound_unlock(s.buffer, region, hr == 0 ? s.buffer_bytes : 0, nullptr, 0);
  return hr;
}

// Reads the whole sound and writes it into the buffer; the reader is left at
// the start of the data again. A sound the file does not hold whole (its data
// chunk claims more than the file has) is read through a temporary block
// first, so that the short read leaves the buffer as it was.
int32_t fill_step(SoundSlot& s) {
  const uint32_t count = s.reader->remaining();
  if (count == s.buffer_bytes && s.reader->holds_remaining()) return fill_in_place(s);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[count ? count : 1]);
  if (!block) return kErrorOutOfMemory;
  uint32_t got = 0;
  // The read comes before the lock. If the chunk claims 1000 bytes and the file has only 600 left,
  // read() fails here and the buffer is never locked.
  if (const int32_t hr = s.reader->read(count, block.get(), &got); hr < 0) return hr;
  s.reader->rewind_to_data();
  void* region = nullptr;
  uint32_t region_bytes = 0;
  if (const int32_t hr = platform_sound_lock(s.buffer, 0, s.buffer_bytes, &region, &region_bytes,
                                             nullptr, nullptr, 0);
      hr < 0) {
    return hr;
  }
  // The first region takes the whole sound; never copy more than was read.
  const bool whole = region_bytes >= s.buffer_bytes && got >= s.buffer_bytes;
  if (whole) std::memcpy(region, block.get(), s.buffer_bytes);
  platform_sound_unlock(s.buffer, region, whole ? region_bytes : 0, nullptr, 0);
  return whole ? 0 : kErrorFail;
}

// A buffer the system took away is restored and refilled before it plays.
int32_t restore_step(SoundSlot& s) {
  uint32_t status = 0;
  if (const int32_t hr = platform_sound_get_status(s.buffer, &status); hr < 0) return hr;
  if ((status & kSoundStatusLost) == 0) return 0;
  int32_t hr = kPlatformBufferLost;
  // The second restore call decides the outcome of an attempt; the first only tells whether to
  // wait. A buffer that stays lost holds the caller for about a second (100 attempts of 10 ms)
  // before the failure is returned.
  for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
    if (platform_sound_restore(s.buffer) == kPlatformBufferLost) platform_sleep_ms(10);
    hr = platform_sound_restore(s.buffer);
    if (hr == 0) break;
  }
  if (hr != 0) return hr;
  return fill_step(s);
}

}  // namespace

// ---- WaveReader ---------------------------------------------------------------------

WaveReader::~WaveReader() {
  close();
  free_format();
}

void WaveReader::free_format() {
  format_.reset();
  format_size_ = 0;
}

// Can be called repeatedly, as the pointer is cleared. The format record is kept, so format()
// stays valid after a close.
void WaveReader::close() {
  if (file_ != nullptr) platform_riff_close(file_);
  file_ = nullptr;
}

int32_t WaveReader::open(const char* path) {
  free_format();
  file_ = platform_riff_open(path, kRiffOpenBufferedRead);
  if (file_ == nullptr) return kErrorFail;
  if (const int32_t hr = read_header(); hr < 0) {
    close();
    return hr;
  }
  return rewind_to_data();
}

// Builds the format record as 18 head bytes plus the extra bytes. The first 16 come from the file
// as they stand. A PCM record gets an extra size of 0 without reading one, so its size is 18;
// another tag with 32 extra bytes gives 50. Failures after the allocation drop the record, so no
// half-filled format is left behind.
int32_t WaveReader::read_header() {
  if (platform_riff_descend(file_, &riff_chunk_, nullptr, 0) != 0) return kErrorFail;
  if (riff_chunk_.id != riff_code("RIFF") || riff_chunk_.form_type != riff_code("WAVE")) {
    return kErrorFail;
  }
  PlatformRiffChunk format_chunk{.id = riff_code("fmt ")};
  if (platform_riff_descend(file_, &format_chunk, &riff_chunk_, kRiffFindChunk) != 0) {
    return kErrorFail;
  }
  if (format_chunk.size < kFormatChunkMinimum) return kErrorFail;
  uint8_t head[16];
  if (platform_riff_read(file_, head, sizeof head) != static_cast<int32_t>(sizeof head)) {
    return kErrorFail;
  }
  uint16_t tag;
  std::memcpy(&tag, head, sizeof tag);
  uint16_t extra = 0;
  if (tag != kPcm) {
    uint8_t extra_bytes[2];
    if (platform_riff_read(file_, extra_bytes, 2) != 2) return kErrorFail;
    std::memcpy(&extra, extra_bytes, sizeof extra);
  }
  const uint32_t size = kWaveFormatHeadBytes + extra;
  format_.reset(new (std::nothrow) uint8_t[size]);
  if (!format_) return kErrorOutOfMemory;
  format_size_ = size;
  std::memcpy(format_.get(), head, sizeof head);
  std::memcpy(format_.get() + 16, &extra, sizeof extra);
  if (extra > 0 && platform_riff_read(file_, format_.get() + kWaveFormatHeadBytes, extra) !=
                       static_cast<int32_t>(extra)) {
    free_format();
    return kErrorFail;
  }
  // Leaves the format chunk, which only succeeds if the file can be positioned past it.
  if (platform_riff_ascend(file_, &format_chunk, 0) != 0) {
    free_format();
    return kErrorFail;
  }
  return 0;
}

int32_t WaveReader::rewind_to_data() {
  if (file_ == nullptr) return kErrorFail;
  // The RIFF chunk's data begins with the 4-byte form type, and the subchunks follow it. With the
  // data at offset 8, the search for "data" starts at 12. The sum is made in 64 bits so that it
  // cannot wrap before the check against the signed 32-bit seek limit.
  const uint64_t behind_form_type = uint64_t{riff_chunk_.data_offset} + 4;
  if (behind_form_type > 0x7FFFFFFF ||
      platform_riff_seek(file_, static_cast<int32_t>(behind_form_type), kRiffSeekSet) == -1) {
    return kErrorFail;
  }
  // Descending fills in the chunk's full size again, which is what resets remaining(). If no data
  // chunk is found the size becomes 0, so later reads deliver nothing.
  data_chunk_ = PlatformRiffChunk{.id = riff_code("data")};
  if (platform_riff_descend(file_, &data_chunk_, &riff_chunk_, kRiffFindChunk) != 0) {
    data_chunk_.size = 0;
    return kErrorFail;
  }
  return 0;
}

// Measures from the current position to the end of the file, then seeks back so the next read is
// not disturbed. At position 44 in a 1044-byte file, 1000 bytes are left, enough for a remaining
// size of 1000 but not 1001. A failed seek to the end gives a negative value and so false.
bool WaveReader::holds_remaining() const {
  if (file_ == nullptr) return false;
  const int32_t here = platform_riff_seek(file_, 0, kRiffSeekCurrent);
  const int32_t end = platform_riff_seek(file_, 0, kRiffSeekEnd);
  if (here < 0 || platform_riff_seek(file_, here, kRiffSeekSet) != here) return false;
  return end >= here && static_cast<uint32_t>(end - here) >= data_chunk_.size;
}

int32_t WaveReader::read(uint32_t count, uint8_t* destination, uint32_t* bytes_read) {
  *bytes_read = 0;
  if (file_ == nullptr) return kErrorFail;
  if (count > data_chunk_.size) count = data_chunk_.size;
  // Lowered before the platform read, so after a failure remaining() no longer matches the file
  // position; rewind_to_data() brings the two together again.
  data_chunk_.size -= count;
  // The platform copies out of its read buffer and reads what goes beyond it
  // straight into place; a short read means the file ended early.
  for (uint32_t done = 0; done < count;) {
    // A count of 0x60000000 goes in two pieces, 0x40000000 and then 0x20000000. A count of 0 skips
    // the loop and succeeds.
    const auto piece = static_cast<int32_t>(std::min<uint32_t>(count - done, kLargestRead));
    if (platform_riff_read(file_, destination + done, piece) != piece) return kErrorFail;
    done += static_cast<uint32_t>(piece);
  }
  *bytes_read = count;
  return 0;
}

// ---- Engine operations ----------------------------------------------------------------

int32_t sound_open_device() {
  // A device that is already open is kept and the probe is not repeated, so several gauges can
  // call this in turn.
  if (sound_device != nullptr) return 0;
  if (const int32_t hr = platform_sound_create_device(&sound_device); hr < 0) {
    sound_device = nullptr;
    return hr;
  }
  void* window = platform_find_window("FS98MAIN", nullptr);
  if (const int32_t hr =
          platform_sound_set_cooperative_level(sound_device, window, kSoundLevelNormal);
      hr < 0) {
    return hr;
  }
  // Probe the largest software-mixed buffer the platform accepts.
  uint8_t probe_format[kWaveFormatHeadBytes] = {};
  const PlatformWaveFormat pcm{.format_tag = kPcm,
                               .channels = 1,
                               .samples_per_second = 22050,
                               .average_bytes_per_second = 22050,
                               .block_align = 1,
                               .bits_per_sample = 8,
                               .extra_size = 0};
  // The fields are copied one by one to fixed offsets, which keeps any padding in the struct out
  // of the 18-byte record; the last field ends at 16 + 2 = 18.
  std::memcpy(probe_format + 0, &pcm.format_tag, 2);
  std::memcpy(probe_format + 2, &pcm.channels, 2);
  std::memcpy(probe_format + 4, &pcm.samples_per_second, 4);
  std::memcpy(probe_format + 8, &pcm.average_bytes_per_second, 4);
  std::memcpy(probe_format + 12, &pcm.block_align, 2);
  std::memcpy(probe_format + 14, &pcm.bits_per_sample, 2);
  std::memcpy(probe_format + 16, &pcm.extra_size, 2);
  const PlatformBufferDesc desc{.size = kBufferDescSize,
                                .flags = kSoundBufferSoftware,
                                .bytes = kSoundBufferMaxBytes,
                                .reserved = 0,
                                .format = probe_format};
  PlatformSoundBuffer* probe = nullptr;
  if (const int32_t hr = platform_sound_create_buffer(sound_device, &desc, &probe); hr < 0) {
    return hr;
  }
  // Only whether the buffer could be created matters, so it is released at once.
  platform_sound_release_buffer(probe);
  return 0;
}

// Succeeds with 0 when no device was open. Callers free their slot first, as one remaining buffer
// in any slot keeps the device.
int32_t sound_close_device() {
  for (const SoundSlot& s : sound_slots) {
    if (s.buffer != nullptr) return 1;
  }
  if (sound_device != nullptr) platform_sound_release_device(sound_device);
  sound_device = nullptr;
  return 0;
}

// Returns no status. After a failed create the slot has no buffer, which sound_play and
// sound_is_playing report as kErrorFail and sound_stop ignores.
void sound_load(uint16_t slot, const char* path) {
  SoundSlot* s = slot_at(slot);
  if (s == nullptr) return;
  if (create_step(*s, path) < 0) return;
  fill_step(*s);
}

int32_t sound_is_playing(uint16_t slot) {
  SoundSlot* s = slot_at(slot);
  if (s == nullptr || s->buffer == nullptr) return kErrorFail;
  // Starts at 0 so that a query that writes nothing reads as not playing.
  uint32_t status = 0;
  platform_sound_get_status(s->buffer, &status);
  return (status & kSoundStatusPlaying) ? 1 : 0;
}

int32_t sound_play(uint16_t slot, int32_t looping) {
  SoundSlot* s = slot_at(slot);
  if (s == nullptr || s->buffer == nullptr) return kErrorFail;
  // Has to come before the play call, since a lost buffer must get its memory and samples back
  // first.
  if (const int32_t hr = restore_step(*s); hr < 0) return hr;
  const int32_t hr = platform_sound_play(s->buffer, looping ? kSoundPlayLooping : 0);
  return hr < 0 ? hr : 0;
}

// With rewind 0 the play position is not reset; otherwise it goes back to the first byte after the
// stop.
void sound_stop(uint16_t slot, int32_t rewind) {
  SoundSlot* s = slot_at(slot);
  if (s == nullptr || s->buffer == nullptr) return;
  platform_sound_stop(s->buffer);
  if (rewind) platform_sound_set_position(s->buffer, 0);
}

// Clearing the pointer makes a second call harmless and lets sound_close_device see the slot as
// empty. A slot number out of range also returns 0.
int32_t sound_free(uint16_t slot) {
  SoundSlot* s = slot_at(slot);
  if (s == nullptr) return 0;
  s->reader.reset();
  if (s->buffer != nullptr) platform_sound_release_buffer(s->buffer);
  s->buffer = nullptr;
  s->buffer_bytes = 0;
  return 0;
}

// The slot keeps ownership, so the pointer is valid only until the next load or free of that slot.
const WaveReader* sound_slot_reader(uint16_t slot) {
  const SoundSlot* s = slot_at(slot);
  return s ? s->reader.get() : nullptr;
}

PlatformSoundBuffer* sound_slot_buffer(uint16_t slot) {
  const SoundSlot* s = slot_at(slot);
  return s ? s->buffer : nullptr;
}

bool sound_device_open() { return sound_device != nullptr; }

}  // namespace vintra
