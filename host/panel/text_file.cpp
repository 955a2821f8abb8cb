/*
 * Reads a file or standard input to its end in blocks, gathering failures into one message. On a
 * failed read, `text` may hold the part read so far.
 */
#include "host/panel/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace panelhost {

bool read_text_file(const std::string& path, std::string& text, std::string& error) {
  const bool standard_input = path == "-";
  std::FILE* file = standard_input ? stdin : std::fopen(path.c_str(), "rb");
  auto failed = [&](int code) {
    error = "cannot read " + (standard_input ? std::string("standard input") : path) + ": " +
            std::strerror(code);
    // Standard input is left open, as it was not opened here.
    if (file != nullptr && !standard_input) std::fclose(file);
    return false;
  };
  if (file == nullptr) return failed(errno);
  text.clear();
  char buffer[65536];
  for (;;) {
    // Cleared so that an old error is not reported for this read.
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    try {
      text.append(buffer, got);
    } catch (const std::bad_alloc&) {
      return failed(ENOMEM);
    }
    // A short block means the end or an error.
    if (got == sizeof buffer) continue;
    if (std::ferror(file)) return failed(errno != 0 ? errno : EIO);  // EISDIR for a folder
    break;
  }
  if (!standard_input) std::fclose(file);
  return true;
}

}  // namespace panelhost
