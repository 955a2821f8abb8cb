// Buffered reading of RIFF files: a read buffer that callers may also use
// directly, and chunk descend / ascend. Positions are file offsets; every
// chunk bound is checked in 64 bits, so a chunk that claims more than the
// file holds only leads to short reads. Only regular files are opened, and
// reads go straight to their offsets (no seek before a refill); a read larger
// than the buffer goes straight into the caller's memory.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/software/regular_file.h"
#include "platform/software/sim_paths.h"
#include "platform/sound.h"

namespace {
constexpr std::size_t kReadBufferBytes = 8192;
}  // namespace

struct PlatformRiffFile {
  int fd = -1;
  int64_t size = 0;          // bytes, as the file was when opened
  int64_t buffer_start = 0;  // file offset of buffer[0]
  std::size_t next = 0;      // index of the next byte in the buffer
  std::size_t end = 0;       // bytes valid in the buffer
  // What the buffer holds since the last refill, also while the position is
  // elsewhere, so a seek back into it reads nothing again.
  int64_t held_start = 0;
  std::size_t held = 0;
  uint8_t buffer[kReadBufferBytes];
};

namespace {

constexpr int64_t kLargestPosition = 0x7FFFFFFF;
// Results of descend and ascend.
constexpr int32_t kRiffChunkNotFound = 265;
constexpr int32_t kRiffCannotRead = 259;
constexpr int32_t kRiffCannotSeek = 261;

int64_t position(const PlatformRiffFile& f) {
  return f.buffer_start + static_cast<int64_t>(f.next);
}

// Reads `count` bytes at `offset`; the count read (short only at the end of
// the file), or -1 on a read error.
int64_t read_at(int fd, uint8_t* destination, std::size_t count, int64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        pread(fd, destination + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// Refills the buffer from the current position; false on a read error.
bool refill(PlatformRiffFile& f) {
  f.buffer_start = position(f);
  f.next = 0;
  f.end = 0;
  // One read: whatever it brings will do, the next refill reads on.
  ssize_t n = 0;
  do {
    n = pread(f.fd, f.buffer, sizeof f.buffer, f.buffer_start);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  f.end = static_cast<std::size_t>(n);
  f.held_start = f.buffer_start;
  f.held = f.end;
  return true;
}

bool seek_to(PlatformRiffFile& f, int64_t target) {
  if (target < 0 || target > kLargestPosition) return false;
  if (target >= f.held_start && target <= f.held_start + static_cast<int64_t>(f.held)) {
    f.buffer_start = f.held_start;
    f.end = f.held;
    f.next = static_cast<std::size_t>(target - f.buffer_start);
    return true;
  }
  f.buffer_start = target;
  f.next = 0;
  f.end = 0;
  return true;
}

std::size_t read_bytes(PlatformRiffFile& f, uint8_t* destination, std::size_t count) {
  // First what the buffer holds.
  std::size_t done = std::min(count, f.end - f.next);
  std::memcpy(destination, f.buffer + f.next, done);
  f.next += done;
  if (done == count) return done;
  // A large rest goes straight into place, leaving the buffer empty behind it.
  if (count - done >= sizeof f.buffer) {
    const int64_t n = read_at(f.fd, destination + done, count - done, position(f));
    if (n <= 0) return done;
    f.buffer_start = position(f) + n;
    f.next = 0;
    f.end = 0;
    return done + static_cast<std::size_t>(n);
  }
  while (done < count) {
    if (f.next == f.end && (!refill(f) || f.end == 0)) break;
    const std::size_t n = std::min(count - done, f.end - f.next);
    std::memcpy(destination + done, f.buffer + f.next, n);
    f.next += n;
    done += n;
  }
  return done;
}

bool read_u32(PlatformRiffFile& f, uint32_t& value) {
  uint8_t bytes[4];
  if (read_bytes(f, bytes, 4) != 4) return false;
  value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

constexpr uint32_t kRiff = riff_code("RIFF");
constexpr uint32_t kList = riff_code("LIST");

// Reads the chunk header at the current position.
bool read_header(PlatformRiffFile& f, PlatformRiffChunk& chunk) {
  if (!read_u32(f, chunk.id) || !read_u32(f, chunk.size)) return false;
  const int64_t data = position(f);
  if (data > kLargestPosition) return false;
  chunk.data_offset = static_cast<uint32_t>(data);
  chunk.form_type = 0;
  chunk.flags = 0;
  if (chunk.id == kRiff || chunk.id == kList) return read_u32(f, chunk.form_type);
  return true;
}

// The offset just past a chunk's data and its pad byte.
int64_t chunk_end(const PlatformRiffChunk& chunk) {
  return int64_t{chunk.data_offset} + chunk.size + (chunk.size & 1);
}

}  // namespace

extern "C" {

PlatformRiffFile* platform_riff_open(const char* path, uint32_t) {
  // The name as spelt first; only when that is not there, without regard to case.
  std::string relative;
  int fd = -1;
  int64_t size = 0;
  if (platform_software::exact_path(path, relative)) {
    fd = platform_software::open_regular((platform_software::root() + "/" + relative).c_str(),
                                         &size);
  }
  if (fd < 0 && (relative.empty() || errno == ENOENT || errno == ENOTDIR)) {
    if (!platform_software::resolve(path, relative)) return nullptr;
    fd = platform_software::open_regular((platform_software::root() + "/" + relative).c_str(),
                                         &size);
  }
  if (fd < 0) return nullptr;
  auto* riff = new (std::nothrow) PlatformRiffFile;
  if (riff == nullptr) {
    close(fd);
    return nullptr;
  }
  riff->fd = fd;
  riff->size = size;
  return riff;
}

int32_t platform_riff_close(PlatformRiffFile* file) {
  if (file == nullptr) return kRiffCannotRead;
  close(file->fd);
  delete file;
  return 0;
}

int32_t platform_riff_descend(PlatformRiffFile* file, PlatformRiffChunk* chunk,
                              const PlatformRiffChunk* parent, uint32_t flags) {
  if (file == nullptr || chunk == nullptr) return kRiffCannotRead;
  const int64_t limit = parent ? chunk_end(*parent) : INT64_MAX;
  const bool find = (flags & (kRiffFindChunk | kRiffFindRiff)) != 0;
  const uint32_t wanted_id = (flags & kRiffFindRiff) ? kRiff : chunk->id;
  const uint32_t wanted_form = chunk->form_type;
  for (;;) {
    if (position(*file) + 8 > limit) return kRiffChunkNotFound;
    PlatformRiffChunk found{};
    if (!read_header(*file, found)) return find ? kRiffChunkNotFound : kRiffCannotRead;
    const bool match =
        found.id == wanted_id && (!(flags & kRiffFindRiff) || found.form_type == wanted_form);
    if (!find || match) {
      *chunk = found;
      return 0;
    }
    if (!seek_to(*file, chunk_end(found))) return kRiffChunkNotFound;
  }
}

int32_t platform_riff_ascend(PlatformRiffFile* file, PlatformRiffChunk* chunk, uint32_t) {
  if (file == nullptr || chunk == nullptr) return kRiffCannotSeek;
  return seek_to(*file, chunk_end(*chunk)) ? 0 : kRiffCannotSeek;
}

int32_t platform_riff_read(PlatformRiffFile* file, void* destination, int32_t bytes) {
  if (file == nullptr || destination == nullptr || bytes < 0) return -1;
  return static_cast<int32_t>(
      read_bytes(*file, static_cast<uint8_t*>(destination), static_cast<std::size_t>(bytes)));
}

int32_t platform_riff_seek(PlatformRiffFile* file, int32_t offset, int origin) {
  if (file == nullptr) return -1;
  int64_t base = 0;
  if (origin == kRiffSeekCurrent) {
    base = position(*file);
  } else if (origin == kRiffSeekEnd) {
    base = file->size;
  } else if (origin != kRiffSeekSet) {
    return -1;
  }
  const int64_t target = base + offset;
  return seek_to(*file, target) ? static_cast<int32_t>(target) : -1;
}

int32_t platform_riff_get_info(PlatformRiffFile* file, PlatformRiffIo* io) {
  if (file == nullptr || io == nullptr) return kRiffCannotRead;
  io->next = file->buffer + file->next;
  io->end_read = file->buffer + file->end;
  return 0;
}

int32_t platform_riff_set_info(PlatformRiffFile* file, const PlatformRiffIo* io) {
  if (file == nullptr || io == nullptr) return kRiffCannotRead;
  const uint8_t* begin = file->buffer;
  if (io->next < begin || io->next > begin + file->end) return kRiffCannotRead;
  file->next = static_cast<std::size_t>(io->next - begin);
  return 0;
}

int32_t platform_riff_advance(PlatformRiffFile* file, PlatformRiffIo* io, uint32_t) {
  if (platform_riff_set_info(file, io) != 0) return kRiffCannotRead;
  if (!refill(*file)) return kRiffCannotRead;
  return platform_riff_get_info(file, io);
}
}
