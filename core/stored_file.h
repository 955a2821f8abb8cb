// The small text files in which a gauge keeps one number between flights,
// opened by their bare names in the current directory (the simulator's main
// folder): read once when the gauge starts, replaced whole at every kill.
// The number is written with "%f" (fixed point, six decimals) and nothing
// else; reading takes the first line, at most 19 characters.
#pragma once

#include <cstddef>

namespace panel {

// The first line is read into this many bytes: at most 19 characters and the
// terminating zero.
inline constexpr std::size_t kStoredLineBytes = 20;

// A gauge's stored file, and what its last read found.
struct StoredFile {
  const char* name;
  // The file was there but could not be read (no read permission, a folder,
  // a named pipe): it is then never replaced, so a number kept in it is not
  // lost to the value the gauge started with.
  bool keep = false;
};

// Reads the file's first line, with its line end if that is within the 19
// characters. False when there is no line: the file is empty, unreadable, or
// missing (then it is created empty, as the gauges always have).
bool read_stored_line(StoredFile& file, char (&line)[kStoredLineBytes]);

// Replaces the file with `value` in "%f", unless it was found unreadable.
void write_stored_number(const StoredFile& file, double value);

}  // namespace panel
