// The software sound device of the host: buffers hold their bytes in memory
// and keep a play position that advances with the panel host's clock, so
// looping, stopping without rewind and lost buffers behave as on the real
// device and can be watched and provoked by the host. Nothing reaches an
// audio output.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/software/software_platform.h"
#include "platform/sound.h"

// Process-wide lists own every device and buffer, and callers hold plain pointers that the calls
// look up in those lists before using them. A buffer is created from a format record, filled
// between a lock and its unlock, then started and stopped by flags alone. Its position moves only
// when the host advances the clock or the position is set. The host's functions work on the same
// state: they queue failures that later calls return, mark buffers as lost, read buffers by index
// and receive play and stop events through a sink.
struct PlatformSoundDevice {
  void* window = nullptr;
  uint32_t level = 0;
};

struct PlatformSoundBuffer {
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t bytes = 0;
  std::vector<uint8_t> format;  // the wave format record, head and extra bytes
  uint32_t average_bytes_per_second = 0;
  // Allocated by the first lock; whatever that lock's writer did not write
  // is zeroed at its unlock, so a sound is not written twice on loading.
  std::unique_ptr<uint8_t[]> data;
  bool written = false;  // the first unlock has happened
  // Kept from lock to unlock, because unlock is told only how many bytes were written, not where
  // they began.
  uint32_t lock_offset = 0;
  // Stays below `bytes`: set_position refuses anything else, and the advance wraps it or returns
  // it to 0.
  uint32_t position = 0;
  uint32_t carry = 0;  // byte-ticks not yet turned into whole bytes of position
  bool playing = false;
  bool looping = false;
  bool lost = false;
  bool locked = false;
};

namespace {

// The backend stands in for the operating system: its devices, buffers and
// windows are process-wide, as the system's own would be.
struct SoundSystem {
  // Held by pointer so that an object's address, which is the caller's handle, stays the same when
  // the vector grows or an earlier entry is erased.
  std::vector<std::unique_ptr<PlatformSoundDevice>> devices;
  std::vector<std::unique_ptr<PlatformSoundBuffer>> buffers;
  uint32_t next_buffer_id = 1;
  // One slot for each kind of failure, indexed by PlatformSoundFailure. `times` is how many more
  // calls will fail with `code`; 0 means none.
  struct Failure {
    int32_t code = 0;
    uint32_t times = 0;
  } failures[4];
  PlatformToneSink tone_sink = nullptr;
  void* tone_context = nullptr;
};

SoundSystem& system_state() {
  static SoundSystem state;
  return state;
}

// The address of an entry is what platform_find_window hands out as the window.
struct Window {
  std::string class_name;
  std::string title;
};

std::vector<std::unique_ptr<Window>>& windows() {
  static std::vector<std::unique_ptr<Window>> list;
  return list;
}

// A failure the host asked for, consumed one call at a time.
bool injected(PlatformSoundFailure what, int32_t& code) {
  // Every call that gets here uses up one failure, so callers check their arguments first and a
  // refused call does not consume it.
  auto& failure = system_state().failures[static_cast<int>(what)];
  if (failure.times == 0) return false;
  --failure.times;
  code = failure.code;
  return true;
}

// Compares addresses without reading through the pointer, so an unknown pointer can be refused
// before it is dereferenced. Null matches no entry.
bool known_device(const PlatformSoundDevice* device) {
  for (const auto& d : system_state().devices) {
    if (d.get() == device) return true;
  }
  return false;
}

bool known_buffer(const PlatformSoundBuffer* buffer) {
  for (const auto& b : system_state().buffers) {
    if (b.get() == buffer) return true;
  }
  return false;
}

// Play sends action 1 and stop sends 0, both after the flags have changed. A sound that runs out
// or is marked lost changes state without an event.
void tone_event(const PlatformSoundBuffer& buffer, int action) {
  SoundSystem& s = system_state();
  if (s.tone_sink) s.tone_sink(s.tone_context, buffer.id, action, buffer.looping, buffer.position);
}

}  // namespace

extern "C" {

int32_t platform_sound_create_device(PlatformSoundDevice** device) {
  if (device == nullptr) return kPlatformInvalidParam;
  *device = nullptr;
  int32_t code = 0;
  if (injected(kSoundFailDeviceCreate, code)) return code;
  system_state().devices.push_back(std::make_unique<PlatformSoundDevice>());
  *device = system_state().devices.back().get();
  return kPlatformOk;
}

// An unknown or null pointer matches nothing and is ignored. Buffers do not refer to their device,
// so they stay in their own list.
void platform_sound_release_device(PlatformSoundDevice* device) {
  auto& devices = system_state().devices;
  devices.erase(std::remove_if(devices.begin(), devices.end(),
                               [&](const auto& d) { return d.get() == device; }),
                devices.end());
}

int32_t platform_sound_set_cooperative_level(PlatformSoundDevice* device, void* window,
                                             uint32_t level) {
  if (!known_device(device) || window == nullptr) return kPlatformInvalidParam;
  device->window = window;
  device->level = level;
  return kPlatformOk;
}

int32_t platform_sound_create_buffer(PlatformSoundDevice* device, const PlatformBufferDesc* desc,
                                     PlatformSoundBuffer** buffer) {
  if (buffer == nullptr) return kPlatformInvalidParam;
  *buffer = nullptr;
  // The size field must match exactly, and a zero length is refused here, which later lets
  // positions be taken modulo `bytes`.
  if (!known_device(device) || desc == nullptr || desc->size != kBufferDescSize ||
      desc->format == nullptr || desc->bytes == 0 || desc->bytes > kSoundBufferMaxBytes) {
    return kPlatformInvalidParam;
  }
  int32_t code = 0;
  if (injected(kSoundFailBufferCreate, code)) return code;
  // Fields are copied from their fixed offsets, so the record needs no alignment. The last copy
  // reads bytes 16 and 17, so even a PCM record must have the full 18-byte head.
  PlatformWaveFormat head;
  std::memcpy(&head.format_tag, desc->format, 2);
  std::memcpy(&head.channels, static_cast<const uint8_t*>(desc->format) + 2, 2);
  std::memcpy(&head.average_bytes_per_second, static_cast<const uint8_t*>(desc->format) + 8, 4);
  std::memcpy(&head.extra_size, static_cast<const uint8_t*>(desc->format) + 16, 2);
  if (head.channels == 0) return kPlatformInvalidParam;

  auto created = std::make_unique<PlatformSoundBuffer>();
  created->id = system_state().next_buffer_id++;
  created->flags = desc->flags;
  created->bytes = desc->bytes;
  const auto* format = static_cast<const uint8_t*>(desc->format);
  // For PCM (tag 1) only the first 16 bytes are kept and the extra size is ignored. With any other
  // tag the extra bytes follow the head: an extra size of 32 gives 18 + 32 = 50 bytes.
  const uint32_t format_bytes = head.format_tag == 1 ? 16 : kWaveFormatHeadBytes + head.extra_size;
  created->format.assign(format, format + format_bytes);
  created->average_bytes_per_second = head.average_bytes_per_second;
  *buffer = created.get();
  // Moving the owner into the list does not move the buffer itself, so the pointer already stored
  // for the caller stays valid.
  system_state().buffers.push_back(std::move(created));
  return kPlatformOk;
}

// Frees the buffer and its sound bytes. Later buffers move down one index, so an index the host
// noted before may now mean another buffer; ids do not shift.
void platform_sound_release_buffer(PlatformSoundBuffer* buffer) {
  auto& buffers = system_state().buffers;
  buffers.erase(std::remove_if(buffers.begin(), buffers.end(),
                               [&](const auto& b) { return b.get() == buffer; }),
                buffers.end());
}

// Looping is reported only while playing, because the flag itself keeps its value after a stop.
int32_t platform_sound_get_status(PlatformSoundBuffer* buffer, uint32_t* status) {
  if (!known_buffer(buffer) || status == nullptr) return kPlatformInvalidParam;
  *status = (buffer->playing ? kSoundStatusPlaying : 0) | (buffer->lost ? kSoundStatusLost : 0) |
            (buffer->playing && buffer->looping ? kSoundStatusLooping : 0);
  return kPlatformOk;
}

// Starts from the current position, so play after stop resumes where it was. A lost buffer must be
// restored first. Calling it while already playing only updates the looping flag and sends another
// event.
int32_t platform_sound_play(PlatformSoundBuffer* buffer, uint32_t flags) {
  if (!known_buffer(buffer)) return kPlatformInvalidParam;
  if (buffer->lost) return kPlatformBufferLost;
  buffer->playing = true;
  buffer->looping = (flags & kSoundPlayLooping) != 0;
  tone_event(*buffer, 1);
  return kPlatformOk;
}

int32_t platform_sound_stop(PlatformSoundBuffer* buffer) {
  if (!known_buffer(buffer)) return kPlatformInvalidParam;
  buffer->playing = false;
  tone_event(*buffer, 0);
  return kPlatformOk;
}

// The carried fraction belongs to the old position and is dropped with it. A position equal to
// `bytes` is refused.
int32_t platform_sound_set_position(PlatformSoundBuffer* buffer, uint32_t position) {
  if (!known_buffer(buffer) || position >= buffer->bytes) return kPlatformInvalidParam;
  buffer->position = position;
  buffer->carry = 0;
  return kPlatformOk;
}

// One lock at a time. With 100 bytes, a lock of 50 from offset 80 gives 20 bytes at 80 and 30 at
// the start. As the range is no longer than the buffer, the second region ends at or before
// `offset` and the two never overlap.
int32_t platform_sound_lock(PlatformSoundBuffer* buffer, uint32_t offset, uint32_t bytes,
                            void** first, uint32_t* first_bytes, void** second,
                            uint32_t* second_bytes, uint32_t) {
  if (!known_buffer(buffer) || first == nullptr || first_bytes == nullptr || bytes == 0 ||
      offset >= buffer->bytes || bytes > buffer->bytes || buffer->locked) {
    return kPlatformInvalidParam;
  }
  if (buffer->lost) return kPlatformBufferLost;
  if (buffer->data == nullptr) {
    // This form of new leaves the bytes uninitialised, so the first unlock has to clear what was
    // not written.
    buffer->data.reset(new (std::nothrow) uint8_t[buffer->bytes]);
    if (buffer->data == nullptr) return kPlatformOutOfMemory;
  }
  buffer->lock_offset = offset;
  // A range running past the end wraps round to the start.
  const uint32_t head = std::min(bytes, buffer->bytes - offset);
  *first = buffer->data.get() + offset;
  *first_bytes = head;
  if (second) *second = head < bytes ? buffer->data.get() : nullptr;
  if (second_bytes) *second_bytes = bytes - head;
  // A wrapping range needs somewhere to report its second region. The refusal comes before
  // `locked` is set, so no unlock is owed.
  if (second == nullptr && head < bytes) return kPlatformInvalidParam;
  buffer->locked = true;
  return kPlatformOk;
}

// The counts are the bytes written into the two regions.
int32_t platform_sound_unlock(PlatformSoundBuffer* buffer, void*, uint32_t first_bytes, void*,
                              uint32_t second_bytes) {
  if (!known_buffer(buffer) || !buffer->locked) return kPlatformInvalidParam;
  buffer->locked = false;
  // Only the first unlock clears anything; later ones must keep bytes from earlier writes outside
  // their own range.
  if (!buffer->written) {
    // A new buffer holds silence wherever nothing was written.
    const uint32_t offset = buffer->lock_offset;
    // Both counts are limited to their regions so the lengths below cannot go negative. In a
    // 100-byte buffer locked at 80, with 20 and 30 written, bytes 30 to 79 are cleared and nothing
    // after the first region.
    const uint32_t first = std::min(first_bytes, buffer->bytes - offset);
    const uint32_t second = std::min(second_bytes, offset);
    uint8_t* data = buffer->data.get();
    std::memset(data + second, 0, offset - second);
    std::memset(data + offset + first, 0, buffer->bytes - offset - first);
    buffer->written = true;
  }
  return kPlatformOk;
}

// Clears only the lost mark: the buffer stays stopped and keeps its position. A failure the host
// asked for leaves it lost.
int32_t platform_sound_restore(PlatformSoundBuffer* buffer) {
  if (!known_buffer(buffer)) return kPlatformInvalidParam;
  int32_t code = 0;
  if (injected(kSoundFailRestore, code)) return code;
  buffer->lost = false;
  return kPlatformOk;
}

// A null title matches any title, and the first window added wins.
void* platform_find_window(const char* class_name, const char* title) {
  if (class_name == nullptr) return nullptr;
  for (const auto& window : windows()) {
    if (window->class_name == class_name && (title == nullptr || window->title == title)) {
      return window.get();
    }
  }
  return nullptr;
}

// ---- The host's side ------------------------------------------------------------

void platform_software_add_window(const char* class_name, const char* title) {
  // A null title finds any window of the class, so an untitled window is added only when the class
  // has none yet.
  if (class_name == nullptr || platform_find_window(class_name, title)) return;
  windows().push_back(std::make_unique<Window>(Window{class_name, title ? title : ""}));
}

void platform_software_remove_windows() { windows().clear(); }

// Replaces whatever was pending for that kind rather than adding to it; `times` of 0 cancels it.
void platform_software_sound_fail(PlatformSoundFailure what, int32_t code, uint32_t times) {
  const int index = static_cast<int>(what);
  if (index < 0 || index >= 4) return;
  system_state().failures[index] = {code, times};
}

void platform_software_sound_advance(uint32_t ticks) {
  for (const auto& owned : system_state().buffers) {
    PlatformSoundBuffer& b = *owned;
    // Stopped buffers keep both position and carry, so a resumed sound continues from the exact
    // point.
    if (!b.playing || b.bytes == 0) continue;
    // The position moves by the format's bytes per second, 18 ticks a second.
    const uint64_t total = uint64_t{b.carry} + uint64_t{b.average_bytes_per_second} * ticks;
    const uint64_t moved = total / kSoundTicksPerSecond;
    b.carry = static_cast<uint32_t>(total % kSoundTicksPerSecond);
    const uint64_t position = b.position + moved;
    if (position < b.bytes) {
      b.position = static_cast<uint32_t>(position);
    } else if (b.looping) {
      // The modulo covers several loops in one step: in a 1000-byte buffer, 900 + 612 = 1512
      // becomes 512.
      b.position = static_cast<uint32_t>(position % b.bytes);
    } else {
      // A sound played once stops at its end and starts from the top next time.
      b.playing = false;
      b.position = 0;
      b.carry = 0;
    }
  }
}

uint32_t platform_software_sound_buffer_count() {
  return static_cast<uint32_t>(system_state().buffers.size());
}

// Returns 0 and leaves `info` untouched for a bad index. `data` is null until the first lock and
// otherwise points into the buffer, so it lasts only as long as the buffer does.
int platform_software_sound_buffer_info(uint32_t index, PlatformSoftwareBufferInfo* info) {
  const auto& buffers = system_state().buffers;
  if (info == nullptr || index >= buffers.size()) return 0;
  const PlatformSoundBuffer& b = *buffers[index];
  *info = PlatformSoftwareBufferInfo{
      .id = b.id,
      .flags = b.flags,
      .bytes = b.bytes,
      .position = b.position,
      .average_bytes_per_second = b.average_bytes_per_second,
      .format_bytes = static_cast<uint32_t>(b.format.size()),
      .playing = b.playing,
      .looping = b.looping,
      .lost = b.lost,
      .data = b.data.get(),
  };
  return 1;
}

// Play and lock then return the lost status until a restore. The block is cleared but not freed,
// so a pointer taken from an earlier lock still points at the buffer's memory.
void platform_software_sound_mark_lost(uint32_t index) {
  auto& buffers = system_state().buffers;
  if (index >= buffers.size()) return;
  PlatformSoundBuffer& b = *buffers[index];
  // A lost buffer's memory is gone: playing stops and its bytes are undefined.
  b.lost = true;
  b.playing = false;
  if (b.data) std::memset(b.data.get(), 0, b.bytes);
}

uint32_t platform_software_sound_device_count() {
  return static_cast<uint32_t>(system_state().devices.size());
}

void platform_software_set_tone_sink(PlatformToneSink sink, void* context) {
  system_state().tone_sink = sink;
  system_state().tone_context = context;
}
}
