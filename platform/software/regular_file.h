// Opening the files the modules name (wave files, click sounds, stored
// files) without ever waiting on them: a named pipe or a device put where a
// file is expected would otherwise block the panel thread for good.
#pragma once

#include <cstdint>

namespace platform_software {

// Opens `path` for reading if, and only if, it is a regular file. Returns the
// descriptor (blocking reads, closed on exec), or -1 with errno: ENOENT when
// nothing is at `path`, EINVAL when something other than a regular file is,
// or the open's own error (EACCES for a file without read permission).
// `size`, when given, receives the file's size in bytes.
int open_regular(const char* path, int64_t* size = nullptr);

}  // namespace platform_software
