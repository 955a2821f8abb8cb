// Stored files on Linux: written beside their final name, flushed, then
// renamed over it, and reported to the panel host.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/linux/linux_platform.h"

namespace {

PlatformFileSink g_file_sink = nullptr;
void* g_file_context = nullptr;

bool write_all(int fd, const char* text, uint64_t size) {
  while (size > 0) {
    // One write may take fewer bytes than asked: if 60 of 100 go out, the next pass starts 60
    // bytes on with 40 left.
    const ssize_t n = write(fd, text, size);
    if (n < 0) return false;
    text += n;
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

int replace(const char* path, const char* text, uint64_t size) {
  const std::string temporary = std::string(path) + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // Flushed before the rename, so the final name never points at text that has not reached the
  // disk.
  const bool written = write_all(fd, text, size) && fsync(fd) == 0;
  // The close comes first in the condition so that the descriptor is released even after a failed
  // write; the rename is reached only when both went well.
  if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path) != 0) {
    unlink(temporary.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" {

void platform_linux_set_file_sink(PlatformFileSink sink, void* context) {
  g_file_sink = sink;
  g_file_context = context;
}

int platform_replace_file(const char* path, const char* text, uint64_t size) {
  if (path == nullptr || (text == nullptr && size > 0)) return -1;
  const int status = replace(path, text ? text : "", size);
  // The sink hears of failed replacements too, with ok as 0.
  if (g_file_sink) g_file_sink(g_file_context, path, text ? text : "", size, status == 0);
  return status;
}
}
