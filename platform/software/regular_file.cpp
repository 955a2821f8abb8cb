#include "platform/software/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform_software {

int open_regular(const char* path, int64_t* size) {
  // Opened without blocking: a named pipe would otherwise wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  // Back to ordinary reads: no status flag but O_NONBLOCK was set.
  if (fcntl(fd, F_SETFL, 0) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  if (size) *size = opened.st_size;
  return fd;
}

}  // namespace platform_software
