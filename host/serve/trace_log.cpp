#include "host/serve/trace_log.h"

#include <algorithm>

namespace panelhost::serve {

void TraceLog::append(std::string line) {
  if (entries_.size() == capacity_) entries_.pop_front();
  entries_.push_back({next_seq_++, std::move(line)});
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
    line.clear();
  }
  return n;
}

}  // namespace panelhost::serve
