// What the fuzz targets share: a scratch main folder for the files they feed
// to the readers.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

// A fresh folder with a Sound folder in it, made once per process.
inline const std::string& scratch_root() {
  static const std::string root = [] {
    char pattern[] = "/tmp/panel_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    const std::string dir = made;
    if (mkdir((dir + "/Sound").c_str(), 0755) != 0) std::abort();
    return dir;
  }();
  return root;
}

inline void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace fuzzing
