// Stored files on Windows: the text goes to a new file with a name of its
// own beside the final one, is flushed to the disk, and then replaces the
// final file in one step (MoveFileExA; a plain rename does not replace an
// existing file on Windows). A crash never leaves a half-written file, and a
// name that is not a regular file, or one that exists but cannot be read, is
// never replaced.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

// Only a file that can be read back (or none at all) may be replaced.
bool may_replace(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND;
  }
  if (attributes &
      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  const HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The longest name the system's file calls take, and room for the
// temporary file's suffix. Built on the stack: the gauge files carry no C++
// string or exception machinery, whose runtime keeps memory and a handle at
// every load that no unload gives back.
constexpr std::size_t kPathBytes = MAX_PATH;
constexpr std::size_t kSuffixBytes = 40;

// Creates a temporary file beside `path` under a name no other file has,
// written into `name` (kPathBytes + kSuffixBytes).
HANDLE create_temporary(const char* path, char* name) {
  static unsigned sequence = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(name, kPathBytes + kSuffixBytes, "%s.%lu.%u.tmp", path, GetCurrentProcessId(),
                  sequence++);
    const HANDLE file =
        CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool write_all(HANDLE file, const char* text, uint64_t size) {
  while (size > 0) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, text, chunk, &written, nullptr) || written == 0) return false;
    text += written;
    size -= written;
  }
  return true;
}

}  // namespace

extern "C" {

// Only a file on the disk is read: a folder, a device or a pipe by that name
// is something that cannot be read.
int64_t platform_read_file(const char* path, char* buffer, uint64_t capacity) {
  if (path == nullptr || (buffer == nullptr && capacity > 0)) return kPlatformFileUnreadable;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kPlatformFileMissing
                                                                          : kPlatformFileUnreadable;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
    return kPlatformFileUnreadable;
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kPlatformFileUnreadable;
  int64_t result = 0;
  if (GetFileType(file) != FILE_TYPE_DISK) result = kPlatformFileUnreadable;
  while (result >= 0 && static_cast<uint64_t>(result) < capacity) {
    const uint64_t left = capacity - static_cast<uint64_t>(result);
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(file, buffer + result, chunk, &got, nullptr)) {
      result = kPlatformFileUnreadable;
    } else if (got == 0) {
      break;
    } else {
      result += got;
    }
  }
  CloseHandle(file);
  return result;
}

int platform_replace_file(const char* path, const char* text, uint64_t size) {
  if (path == nullptr || *path == '\0' || (text == nullptr && size > 0)) return -1;
  if (std::strlen(path) >= kPathBytes || !may_replace(path)) return -1;
  char temporary[kPathBytes + kSuffixBytes];
  const HANDLE file = create_temporary(path, temporary);
  if (file == INVALID_HANDLE_VALUE) return -1;
  const bool written = write_all(file, text, size) && FlushFileBuffers(file);
  // The handle is closed before the move: Windows neither moves nor deletes
  // a file that is still open.
  const bool closed = CloseHandle(file) != 0;
  if (!written || !closed ||
      !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary);
    return -1;
  }
  return 0;
}
}
