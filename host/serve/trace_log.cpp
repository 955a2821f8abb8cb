/*
 * Gathers streamed trace text into lines and keeps the newest as numbered records. LineBuffer
 * collects characters until a newline hands the line to TraceLog::append, which shortens an
 * overlong one, numbers it and drops the oldest past either limit. Pointers from since() dangle
 * once a later append drops their entry.
 */
#include "host/serve/trace_log.h"

#include <algorithm>

#include "host/script/trace.h"

namespace panelhost::serve {
namespace {

// Cuts every text of a record (at any depth) to `limit` bytes, not inside a
// UTF-8 character; true when one was cut.
bool cut_texts(Json& value, std::size_t limit) {
  bool cut = false;
  if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    if (text.size() > limit) {
      // text[end] is the first byte dropped: with limit 1024 and a three-byte character at 1023 to
      // 1025, end steps back to 1023.
      std::size_t end = limit;
      while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
      text.resize(end);
      cut = true;
    }
  } else if (value.is_structured()) {
    // The call stands before `|| cut`, so short-circuiting cannot skip the items after a cut one.
    for (Json& item : value) cut = cut_texts(item, limit) || cut;
  }
  return cut;
}

}  // namespace

void TraceLog::append(std::string line) {
  if (line.size() > kLongRecord) {
    // With exceptions off, a line that is not JSON fails is_object() and stays unshortened.
    Json record = Json::parse(line, nullptr, false);
    if (record.is_object()) {
      if (cut_texts(record, kMaxText)) record["cut"] = true;
      line = record.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    if (line.size() > kMaxRecord) {
      // Still too long once its texts are cut: kept as its size alone.
      line = Json{{"type", "cut"}, {"bytes", line.size()}}.dump();
    }
  }
  bytes_ += line.size();
  entries_.push_back({next_seq_++, std::move(line)});
  // Ends at the latest on an empty deque, where bytes_ is 0.
  while (entries_.size() > capacity_ || bytes_ > max_bytes_) {
    bytes_ -= entries_.front().line.size();
    entries_.pop_front();
  }
}

std::vector<const TraceEntry*> TraceLog::since(uint64_t seq) const {
  std::vector<const TraceEntry*> out;
  auto it = std::upper_bound(entries_.begin(), entries_.end(), seq,
                             [](uint64_t s, const TraceEntry& e) { return s < e.seq; });
  for (; it != entries_.end(); ++it) out.push_back(&*it);
  return out;
}

TraceLogStream::LineBuffer::int_type TraceLogStream::LineBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

std::streamsize TraceLogStream::LineBuffer::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    if (s[i] != '\n') {
      if (!discard) line += s[i];
      continue;
    }
    if (!discard) log.append(std::move(line));
    // Also drops text gathered before discard was set mid-line.
    line.clear();
  }
  return n;
}

}  // namespace panelhost::serve
