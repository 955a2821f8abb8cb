#include "core/stored_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace panel {

// "%f" of the largest double: sign, 309 integer digits, point, six decimals.
constexpr std::size_t kNumberText = 320;

bool read_stored_line(StoredFile& file, char (&line)[kStoredLineBytes]) {
  const int64_t read = platform_read_file(file.name, line, kStoredLineBytes - 1);
  file.keep = read == kPlatformFileUnreadable;
  if (read == kPlatformFileMissing) platform_replace_file(file.name, "", 0);
  if (read <= 0) return false;
  line[read] = '\0';
  // Only the first line counts, up to and with its line end.
  if (char* end = static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(read)))) {
    end[1] = '\0';
  }
  return true;
}

void write_stored_number(const StoredFile& file, double value) {
  char text[kNumberText];
  const int length = std::snprintf(text, sizeof text, "%f", value);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return;
  if (file.keep) {
#if !defined(_WIN32)
    platform_keep_file(file.name, text, static_cast<uint64_t>(length));
#endif
    return;
  }
  platform_replace_file(file.name, text, static_cast<uint64_t>(length));
}

}  // namespace panel
