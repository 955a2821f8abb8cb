// Buffered reading of RIFF files with the system's multimedia file
// functions. The read buffer's state lives in the system's own info record,
// which the file keeps so that direct access can hand it back and advance it.
// windows.h first: the others build on it.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <new>

#include "platform/sound.h"

// Wraps a system multimedia file handle, translating the platform's chunk and buffer records to
// the system's and back around each call. Chunks are entered and left through copies of the
// caller's record, while plain reads and seeks go straight to the handle. For direct buffer
// access, get_info must come first, since it fills the info record that advance and set_info pass
// back to the system. The caller consumes bytes by moving `next`, advances when it reaches
// `end_read`, and calls set_info before returning to ordinary reads or seeks.
struct PlatformRiffFile {
  HMMIO handle = nullptr;
  MMIOINFO info = {};
};

namespace {

// Checks only the total size; the conversions below copy field by field and do not depend on the
// layout.
static_assert(sizeof(PlatformRiffChunk) == sizeof(MMCKINFO));

MMCKINFO to_system(const PlatformRiffChunk& chunk) {
  MMCKINFO info{};
  info.ckid = chunk.id;
  info.cksize = chunk.size;
  info.fccType = chunk.form_type;
  info.dwDataOffset = chunk.data_offset;
  info.dwFlags = chunk.flags;
  return info;
}

void from_system(const MMCKINFO& info, PlatformRiffChunk& chunk) {
  chunk.id = info.ckid;
  chunk.size = info.cksize;
  chunk.form_type = info.fccType;
  chunk.data_offset = info.dwDataOffset;
  chunk.flags = info.dwFlags;
}

// The pointers lead into the system's own read buffer, not a copy, so they must be fetched again
// after each advance.
void io_from_info(const PlatformRiffFile& file, PlatformRiffIo& io) {
  io.next = reinterpret_cast<uint8_t*>(file.info.pchNext);
  io.end_read = reinterpret_cast<uint8_t*>(file.info.pchEndRead);
}

constexpr int32_t kRiffCannotRead = MMIOERR_CANNOTREAD;

}  // namespace

extern "C" {

PlatformRiffFile* platform_riff_open(const char* path, uint32_t flags) {
  if (path == nullptr) return nullptr;
  auto* file = new (std::nothrow) PlatformRiffFile;
  if (file == nullptr) return nullptr;
  // The system's call takes a writable name but does not change it.
  file->handle = mmioOpenA(const_cast<char*>(path), nullptr, flags);
  if (file->handle == nullptr) {
    delete file;
    return nullptr;
  }
  return file;
}

// The record is deleted whatever the close returns, so the pointer must not be used again even
// after a failure.
int32_t platform_riff_close(PlatformRiffFile* file) {
  if (file == nullptr) return kRiffCannotRead;
  const MMRESULT result = mmioClose(file->handle, 0);
  delete file;
  return static_cast<int32_t>(result);
}

int32_t platform_riff_descend(PlatformRiffFile* file, PlatformRiffChunk* chunk,
                              const PlatformRiffChunk* parent, uint32_t flags) {
  if (file == nullptr || chunk == nullptr) return kRiffCannotRead;
  // The caller's id and form type go in with the copy, because a search compares chunks against
  // them.
  MMCKINFO info = to_system(*chunk);
  MMCKINFO parent_info{};
  if (parent != nullptr) parent_info = to_system(*parent);
  const MMRESULT result =
      mmioDescend(file->handle, &info, parent != nullptr ? &parent_info : nullptr, flags);
  // A failed search leaves the caller's chunk as it was, so its id and form type can be used for
  // another try.
  if (result == MMSYSERR_NOERROR) from_system(info, *chunk);
  return static_cast<int32_t>(result);
}

int32_t platform_riff_ascend(PlatformRiffFile* file, PlatformRiffChunk* chunk, uint32_t flags) {
  if (file == nullptr || chunk == nullptr) return MMIOERR_CANNOTSEEK;
  MMCKINFO info = to_system(*chunk);
  const MMRESULT result = mmioAscend(file->handle, &info, flags);
  // Copied back whatever the result, unlike in descend.
  from_system(info, *chunk);
  return static_cast<int32_t>(result);
}

// Fewer bytes than asked for means the end of the file was reached, and 0 that nothing was left.
int32_t platform_riff_read(PlatformRiffFile* file, void* destination, int32_t bytes) {
  if (file == nullptr || destination == nullptr || bytes < 0) return -1;
  return mmioRead(file->handle, static_cast<HPSTR>(destination), bytes);
}

int32_t platform_riff_seek(PlatformRiffFile* file, int32_t offset, int origin) {
  if (file == nullptr) return -1;
  return mmioSeek(file->handle, offset, origin);
}

int32_t platform_riff_get_info(PlatformRiffFile* file, PlatformRiffIo* io) {
  if (file == nullptr || io == nullptr) return kRiffCannotRead;
  const MMRESULT result = mmioGetInfo(file->handle, &file->info, 0);
  if (result == MMSYSERR_NOERROR) io_from_info(*file, *io);
  return static_cast<int32_t>(result);
}

int32_t platform_riff_advance(PlatformRiffFile* file, PlatformRiffIo* io, uint32_t flags) {
  if (file == nullptr || io == nullptr) return kRiffCannotRead;
  // Only `next` is taken from the caller; the system needs it to know how much was consumed. The
  // rest of the record is still what the last get_info or advance left there.
  file->info.pchNext = reinterpret_cast<HPSTR>(io->next);
  const MMRESULT result = mmioAdvance(file->handle, &file->info, flags);
  if (result == MMSYSERR_NOERROR) io_from_info(*file, *io);
  return static_cast<int32_t>(result);
}

// Ends direct access by telling the system where the caller stopped, so that the next read
// continues from that byte.
int32_t platform_riff_set_info(PlatformRiffFile* file, const PlatformRiffIo* io) {
  if (file == nullptr || io == nullptr) return kRiffCannotRead;
  file->info.pchNext = reinterpret_cast<HPSTR>(io->next);
  return static_cast<int32_t>(mmioSetInfo(file->handle, &file->info, 0));
}
}
