// The sound device on Windows: DirectSound's default device and its
// secondary buffers. The platform's device and buffer handles are the
// system's own interface pointers; status bits, play flags, buffer
// description and result codes are the system's, so they pass straight
// through.
// windows.h first: the others build on it.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
// clang-format on

#include "platform/sound.h"

namespace {

// Puts C functions over DirectSound's COM interfaces, so callers hold opaque handles that are cast
// back here. A caller creates a device, sets its cooperative level, creates buffers from it, then
// fills them through lock and unlock before playing. No state is kept between calls: each created
// handle carries one reference, which the matching release gives up. Null handles are turned away
// before the system is called.
IDirectSound* device_of(PlatformSoundDevice* device) {
  return reinterpret_cast<IDirectSound*>(device);
}
IDirectSoundBuffer* buffer_of(PlatformSoundBuffer* buffer) {
  return reinterpret_cast<IDirectSoundBuffer*>(buffer);
}

static_assert(kSoundStatusPlaying == DSBSTATUS_PLAYING &&
              kSoundStatusLost == DSBSTATUS_BUFFERLOST && kSoundStatusLooping == DSBSTATUS_LOOPING);
static_assert(kSoundPlayLooping == DSBPLAY_LOOPING && kSoundLevelNormal == DSSCL_NORMAL);
static_assert(kSoundBufferStatic == DSBCAPS_STATIC && kSoundBufferSoftware == DSBCAPS_LOCSOFTWARE);
// Result codes are returned untranslated, so callers can recognise a lost buffer by comparing with
// this value.
static_assert(kPlatformBufferLost == DSERR_BUFFERLOST);
// The description the sound engine fills is the system's first-version
// buffer description, field for field.
static_assert(sizeof(DSBUFFERDESC1) == kBufferDescSize);

}  // namespace

extern "C" {

int32_t platform_sound_create_device(PlatformSoundDevice** device) {
  if (device == nullptr) return kPlatformInvalidParam;
  *device = nullptr;
  IDirectSound* created = nullptr;
  const HRESULT hr = DirectSoundCreate(nullptr, &created, nullptr);
  // On failure the caller's handle stays null; any success code is folded into kPlatformOk.
  if (FAILED(hr)) return hr;
  *device = reinterpret_cast<PlatformSoundDevice*>(created);
  return kPlatformOk;
}

void platform_sound_release_device(PlatformSoundDevice* device) {
  if (device != nullptr) device_of(device)->Release();
}

int32_t platform_sound_set_cooperative_level(PlatformSoundDevice* device, void* window,
                                             uint32_t level) {
  if (device == nullptr) return kPlatformInvalidParam;
  return device_of(device)->SetCooperativeLevel(static_cast<HWND>(window), level);
}

int32_t platform_sound_create_buffer(PlatformSoundDevice* device, const PlatformBufferDesc* desc,
                                     PlatformSoundBuffer** buffer) {
  // Checked alone and first, so that the output can be cleared before the other arguments are
  // judged; every later failure leaves it null.
  if (buffer == nullptr) return kPlatformInvalidParam;
  *buffer = nullptr;
  if (device == nullptr || desc == nullptr) return kPlatformInvalidParam;
  DSBUFFERDESC1 system_desc{};
  // DirectSound tells the structure's version from this size. It must be the first-version size,
  // because the cast below presents the shorter structure as the longer DSBUFFERDESC.
  system_desc.dwSize = desc->size;
  system_desc.dwFlags = desc->flags;
  system_desc.dwBufferBytes = desc->bytes;
  system_desc.dwReserved = desc->reserved;
  system_desc.lpwfxFormat = static_cast<LPWAVEFORMATEX>(const_cast<void*>(desc->format));
  IDirectSoundBuffer* created = nullptr;
  const HRESULT hr = device_of(device)->CreateSoundBuffer(
      reinterpret_cast<const DSBUFFERDESC*>(&system_desc), &created, nullptr);
  if (FAILED(hr)) return hr;
  *buffer = reinterpret_cast<PlatformSoundBuffer*>(created);
  return kPlatformOk;
}

void platform_sound_release_buffer(PlatformSoundBuffer* buffer) {
  if (buffer != nullptr) buffer_of(buffer)->Release();
}

int32_t platform_sound_get_status(PlatformSoundBuffer* buffer, uint32_t* status) {
  if (buffer == nullptr || status == nullptr) return kPlatformInvalidParam;
  // Starts at 0, so a failed query that writes nothing reports no status bits.
  DWORD word = 0;
  const HRESULT hr = buffer_of(buffer)->GetStatus(&word);
  *status = word;
  return hr;
}

int32_t platform_sound_play(PlatformSoundBuffer* buffer, uint32_t flags) {
  if (buffer == nullptr) return kPlatformInvalidParam;
  // Playback starts at the buffer's current position, and Stop leaves that position where it is;
  // set it to 0 first to replay from the start.
  return buffer_of(buffer)->Play(0, 0, flags);
}

int32_t platform_sound_stop(PlatformSoundBuffer* buffer) {
  if (buffer == nullptr) return kPlatformInvalidParam;
  return buffer_of(buffer)->Stop();
}

int32_t platform_sound_set_position(PlatformSoundBuffer* buffer, uint32_t position) {
  if (buffer == nullptr) return kPlatformInvalidParam;
  return buffer_of(buffer)->SetCurrentPosition(position);
}

int32_t platform_sound_lock(PlatformSoundBuffer* buffer, uint32_t offset, uint32_t bytes,
                            void** first, uint32_t* first_bytes, void** second,
                            uint32_t* second_bytes, uint32_t flags) {
  if (buffer == nullptr || first == nullptr || first_bytes == nullptr) return kPlatformInvalidParam;
  DWORD first_count = 0;
  DWORD second_count = 0;
  // The buffer is circular, so a range past its end comes back in two parts. In a 1000-byte
  // buffer, offset 900 and 300 bytes give 100 bytes in first and 200 from the start in second.
  // With second null, only the part up to the end is locked.
  const HRESULT hr = buffer_of(buffer)->Lock(offset, bytes, first, &first_count, second,
                                             second != nullptr ? &second_count : nullptr, flags);
  *first_bytes = first_count;
  if (second_bytes != nullptr) *second_bytes = second_count;
  return hr;
}

int32_t platform_sound_unlock(PlatformSoundBuffer* buffer, void* first, uint32_t first_bytes,
                              void* second, uint32_t second_bytes) {
  if (buffer == nullptr) return kPlatformInvalidParam;
  // Takes the pointers that lock returned, with the byte counts actually written to each part.
  return buffer_of(buffer)->Unlock(first, first_bytes, second, second_bytes);
}

int32_t platform_sound_restore(PlatformSoundBuffer* buffer) {
  if (buffer == nullptr) return kPlatformInvalidParam;
  // Restoring brings back the memory, not the sound in it; the caller must lock and fill the
  // buffer again.
  return buffer_of(buffer)->Restore();
}

void* platform_find_window(const char* class_name, const char* title) {
  // FindWindowA takes a null class as a match for any class, so it is refused here; a null title
  // still matches any title.
  if (class_name == nullptr) return nullptr;
  return FindWindowA(class_name, title);
}
}
