// Stored files on Linux. Only a file that can be read (or none at all) is
// replaced: a temporary file of our own is written beside it (a fresh name,
// created exclusively, so two panels on one folder never share one and a
// name planted there is never followed), flushed to disk, renamed over the
// file, and the folder flushed, so the file holds the old or the new text
// whenever the process dies. The temporary file is locked while it is
// written: one that is not locked was left by a writer that died, and goes
// at the next write of its file. Every write is reported to the panel host,
// a failed one with its reason.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/software/regular_file.h"
#include "platform/software/software_platform.h"

namespace {

PlatformFileSink g_file_sink = nullptr;
void* g_file_context = nullptr;
// Why the last write that failed did.
char g_file_error[128] = "";

int fail(const char* why) {
  std::snprintf(g_file_error, sizeof g_file_error, "%s", why);
  return -1;
}
int fail_errno() { return fail(std::strerror(errno)); }

// The suffix of a temporary file: '.', 16 hexadecimal digits, ".tmp".
constexpr std::size_t kSuffixLength = 1 + 16 + 4;

// Fresh names tried before giving up; a clash needs another writer to pick
// the same 64 random bits.
constexpr int kTemporaryAttempts = 16;

bool write_all(int fd, const char* text, uint64_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

// The folder holding `path`, for flushing the rename to disk.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a temporary file beside `path` under a name no one else has, with
// the permissions the file has now (0644, less the umask, for a new one).
int create_temporary(const std::string& path, std::string& temporary) {
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016" PRIx64 ".tmp", random);
    temporary = path + suffix;
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Locked before anyone may take it for a dead writer's; one that
      // removed it between the open and the lock leaves it unlinked, and a
      // fresh name is tried.
      struct stat st {};
      if (flock(fd, LOCK_EX) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
        close(fd);
        continue;
      }
      if (exists) fchmod(fd, existing.st_mode & 07777);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Removes the temporary files of `path` that writers which died left behind:
// names of exactly our own pattern, regular files, not locked by a writer.
void remove_left_temporaries(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* folder = opendir(folder_of(path).c_str());
  if (folder == nullptr) return;
  const int folder_fd = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.size() != base.size() + kSuffixLength || !name.starts_with(base) ||
        name[base.size()] != '.' || !name.ends_with(".tmp")) {
      continue;
    }
    const std::string_view digits = name.substr(base.size() + 1, 16);
    if (digits.find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
    const std::string file(name);
    const int fd = openat(folder_fd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(folder_fd, file.c_str(), 0);
    }
    close(fd);
  }
  closedir(folder);
}

// A file may be replaced when nothing is there yet or it is a regular file
// that can be read: one that cannot be read may hold what its owner keeps.
bool may_replace(const char* path) {
  const int fd = platform_software::open_regular(path);
  if (fd < 0) return errno == ENOENT;
  close(fd);
  return true;
}

int replace(const char* path, const char* text, uint64_t size) {
  if (!may_replace(path)) {
    return errno == EINVAL ? fail("something that is not a plain file is there") : fail_errno();
  }
  remove_left_temporaries(path);
  std::string temporary;
  const int fd = create_temporary(path, temporary);
  if (fd < 0) return fail_errno();
  // Renamed while still open (and locked), so no one takes it for left over.
  if (!write_all(fd, text, size) || fsync(fd) != 0 || rename(temporary.c_str(), path) != 0) {
    const int why = errno;
    unlink(temporary.c_str());
    close(fd);
    errno = why;
    return fail_errno();
  }
  close(fd);
  // The rename itself reaches the disk with the folder.
  const int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return 0;
}

}  // namespace

extern "C" {

void platform_software_set_file_sink(PlatformFileSink sink, void* context) {
  g_file_sink = sink;
  g_file_context = context;
}

int64_t platform_read_file(const char* path, char* buffer, uint64_t capacity) {
  if (path == nullptr || (buffer == nullptr && capacity > 0)) return kPlatformFileUnreadable;
  const int fd = platform_software::open_regular(path);
  if (fd < 0) return errno == ENOENT ? kPlatformFileMissing : kPlatformFileUnreadable;
  uint64_t done = 0;
  while (done < capacity) {
    const ssize_t n = read(fd, buffer + done, capacity - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return kPlatformFileUnreadable;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  close(fd);
  return static_cast<int64_t>(done);
}

const char* platform_software_file_error() { return g_file_error; }

void platform_keep_file(const char* path, const char* text, uint64_t size) {
  if (path == nullptr) return;
  fail("it could not be read when the gauge started, so it is left as it is");
  if (g_file_sink) g_file_sink(g_file_context, path, text ? text : "", size, 0);
}

int platform_replace_file(const char* path, const char* text, uint64_t size) {
  if (path == nullptr || (text == nullptr && size > 0)) return -1;
  const int status = replace(path, text ? text : "", size);
  if (g_file_sink) g_file_sink(g_file_context, path, text ? text : "", size, status == 0);
  return status;
}
}
