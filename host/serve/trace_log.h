// The live panel's trace as the page and the JSON API read it: every record
// numbered in order, and the most recent ones kept (a bounded window, so a
// panel left running for an afternoon does not grow).
//
// `TraceLog` is what the server reads and writes through; `TraceLogStream`
// is the stream a `TraceWriter` writes its lines to.
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace panelhost::serve {

struct TraceEntry {
  uint64_t seq;      // 1 for the first record of the run
  std::string line;  // one JSON record, without its line end
};

class TraceLog {
 public:
  // The window: the newest records, at most this many and this many bytes.
  static constexpr std::size_t kMaxRecords = 8192;
  static constexpr std::size_t kMaxBytes = 4u << 20;
  // A record longer than kLongRecord bytes keeps each of its texts cut to
  // kMaxText bytes (at a character boundary) and is marked "cut": true; one
  // still longer than kMaxRecord is kept as {"type":"cut","bytes":N}.
  static constexpr std::size_t kLongRecord = 4096;
  static constexpr std::size_t kMaxText = 1024;
  static constexpr std::size_t kMaxRecord = 64 * 1024;

  explicit TraceLog(std::size_t capacity = kMaxRecords, std::size_t max_bytes = kMaxBytes)
      : capacity_(capacity), max_bytes_(max_bytes) {}
  void append(std::string line);
  // Records with a sequence number above `seq`, oldest first; `first_kept`
  // tells a reader whether records it asked for have already been dropped.
  std::vector<const TraceEntry*> since(uint64_t seq) const;
  uint64_t last_seq() const { return next_seq_ - 1; }
  uint64_t first_kept() const { return entries_.empty() ? next_seq_ : entries_.front().seq; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t capacity_;
  std::size_t max_bytes_;
  std::size_t bytes_ = 0;  // of the kept lines
  std::deque<TraceEntry> entries_;
  uint64_t next_seq_ = 1;
};

// An ostream whose every line becomes a record of a TraceLog. While
// `discard` is set, lines are dropped (to bring a new trace writer up to
// what has already been reported).
class TraceLogStream : public std::ostream {
 public:
  explicit TraceLogStream(TraceLog& log) : std::ostream(&buffer_), buffer_(log) {}
  void set_discard(bool discard) { buffer_.discard = discard; }

 private:
  struct LineBuffer : std::streambuf {
    explicit LineBuffer(TraceLog& log) : log(log) {}
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    TraceLog& log;
    std::string line;
    bool discard = false;
  };
  LineBuffer buffer_;
};

}  // namespace panelhost::serve
