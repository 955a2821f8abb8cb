// The records the host keeps of what the modules did, which the trace
// writes (host/script/trace.h) and the live panel's trace log keeps. They
// live here, beside the host that makes them, so that the host needs nothing
// from the layers above it.
//
// The trace is JSON Lines: one object a line, each beginning with "tick"
// (ticks completed since the first gauge was placed) and "type". The records
// below are written as the modules make them, in that order:
//   key    "gauge" (its sender), "event" (number), "value", "via" ("trigger"
//          or "post")
//   sound  "gauge", "file" as the gauge gave it, "found" (the file it
//          resolved to, or null)
//   file   "gauge", "path", "text"; "ok": false where the write failed
//   tone   "gauge", "action" ("play" or "stop"), "loop", "position" (bytes)
// and, where a script asks for them (host/script/trace.cpp): "gauge" (its
// "elements" by index with kind, resource, hidden flag and update results,
// its "tooltips" and "help" ids), "token" (number, the name where the script
// named it, "value"), "buffer" (a live sound buffer of the sound device),
// "fail" ("line", "expected", "actual") and "flight" (every quantity `fly`
// names, by that name: `fly print`). Numbers are whole where they are
// whole; NaN and infinities are null. Elements and tokens stay numbers
// however a script named them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace panelhost {

struct SoundRecord {
  std::string_view name;                  // as the gauge gave it
  std::optional<std::string_view> found;  // the file it resolved to, if any
  int gauge;                              // placed gauge that played it, -1 when none
  uint64_t tick;
};

struct FileRecord {
  std::string path;  // as the gauge gave it
  std::string text;
  bool ok;  // whether the write succeeded
  int gauge;
  uint64_t tick;
};

// A sound buffer started or stopped.
struct ToneRecord {
  uint32_t buffer;
  bool play;  // false: stop
  bool loop;
  uint32_t position;  // play position in bytes
  int gauge;
  uint64_t tick;
};

// Everything the modules did, in the order they did it: one sequence of key
// events, click sounds, stored-file writes and tone starts and stops. Each
// entry names its record by kind and position in that kind's log; its own
// position in the sequence is its sequence number.
enum class RecordKind : uint8_t { Key, Sound, File, Tone };

struct SequenceEntry {
  RecordKind kind;
  std::size_t index;  // position in the kind's log
  bool operator==(const SequenceEntry&) const = default;
};

// Told of every record as it is made (a trace written as it happens); it
// must not call into module code.
class RecordListener {
 public:
  virtual void recorded(std::size_t sequence) = 0;

 protected:
  ~RecordListener() = default;
};

}  // namespace panelhost
