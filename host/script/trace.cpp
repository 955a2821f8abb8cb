/*
 * Turns what a host and its gauges have done into trace records, one JSON object a line. Key,
 * sound, file and tone events can be had in two ways: as Json values from the record functions, or
 * written directly to a stream by TraceWriter through LineWriter. Both must give the same fields,
 * so a change to one form has to be made in the other. The host's sequence log ties the four kinds
 * together: an entry holds a kind and an index into the log of that kind. TraceWriter remembers in
 * next_ how far it has read this log and goes on from there at each flush. Gauges, tokens, sound
 * buffers and failures are not in the log; their records show the state at the moment of the call.
 */
#include "host/script/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "platform/software/software_platform.h"

namespace panelhost {

Json json_number(double value) {
  // JSON has no way to write nan or infinity, so they become null.
  if (!std::isfinite(value)) return nullptr;
  // Whole numbers are stored as integers, so 3.0 is written as 3 while 2.5 stays as it is. The
  // limit is 2 to the power 53, up to which a double holds every whole number exactly; it also
  // keeps the cast well inside 64 bits.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
    return static_cast<int64_t>(value);
  }
  return value;
}

const char* element_kind_name(panel::ElementKind kind) {
  static constexpr const char* kNames[] = {"static", "needle", "string", "slider",
                                           "icon",   "moving", "sprite"};
  // The number of the kind is the index, so the order of the names must follow the enum. A kind
  // past the end of the table gives "unknown" instead of reading beyond it.
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kNames) ? kNames[index] : "unknown";
}

std::string utf8_from_windows1252(std::string_view text) {
  // Code points of 0x80 to 0x9F; the rest of the upper half is Latin-1.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only 0x80 to 0x9F need the table; elsewhere the byte is its own code point. Byte 0x80
    // becomes 0x20AC and takes three bytes, E2 82 AC, while 0xE9 takes two, C3 A9. Table entries
    // are 16 bits wide, so a four-byte form is never needed.
    const char32_t code = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

Json key_record(const Host& host, const KeyEventRecord& key) {
  Json j;
  j["tick"] = key.tick;
  j["type"] = "key";
  j["gauge"] = host.gauge_name(key.gauge);
  j["event"] = key.event;
  j["value"] = key.value;
  j["via"] = key.via == KeyVia::Trigger ? "trigger" : "post";
  return j;
}

Json sound_record(const Host& host, const SoundRecord& sound) {
  Json j;
  j["tick"] = sound.tick;
  j["type"] = "sound";
  j["gauge"] = host.gauge_name(sound.gauge);
  j["file"] = std::string(sound.name);
  // Null marks a sound for which no file was found, so the field is present either way.
  j["found"] = sound.found ? Json(std::string(*sound.found)) : Json(nullptr);
  return j;
}

Json file_record(const Host& host, const FileRecord& file) {
  Json j;
  j["tick"] = file.tick;
  j["type"] = "file";
  j["gauge"] = host.gauge_name(file.gauge);
  j["path"] = file.path;
  j["text"] = file.text;
  // Written only for a failure; a record without "ok" means success. write_entry follows the same
  // rule.
  if (!file.ok) j["ok"] = false;
  return j;
}

Json tone_record(const Host& host, const ToneRecord& tone) {
  Json j;
  j["tick"] = tone.tick;
  j["type"] = "tone";
  j["gauge"] = host.gauge_name(tone.gauge);
  j["action"] = tone.play ? "play" : "stop";
  j["loop"] = tone.loop;
  j["position"] = tone.position;
  return j;
}

std::vector<Json> sound_buffer_records(const Host& host) {
  std::vector<Json> records;
  for (uint32_t i = 0; i < platform_software_sound_buffer_count(); ++i) {
    PlatformSoftwareBufferInfo info{};
    // A buffer whose details cannot be had is left out, so there may be fewer records than the
    // count. Each carries the buffer's own id and not its place in this loop.
    if (!platform_software_sound_buffer_info(i, &info)) continue;
    Json j;
    j["tick"] = host.ticks();
    j["type"] = "buffer";
    j["buffer"] = info.id;
    j["bytes"] = info.bytes;
    j["playing"] = info.playing;
    j["looping"] = info.looping;
    j["position"] = info.position;
    j["lost"] = info.lost;
    records.push_back(std::move(j));
  }
  return records;
}

Json gauge_record(Host& host, PlacedGauge& gauge) {
  Json j;
  j["tick"] = host.ticks();
  j["type"] = "gauge";
  j["gauge"] = gauge.name;
  Json elements = Json::array();
  for (std::size_t i = 0; i < gauge.elements.size(); ++i) {
    const ElementState& state = gauge.elements[i];
    const panel::Element& e = *state.element;
    Json el;
    el["index"] = i;
    el["kind"] = element_kind_name(e.kind);
    // A string element has no resource field.
    if (e.kind != panel::ElementKind::String) el["resource"] = e.resource_id;
    el["hidden"] = (e.draw_flags & panel::kDrawHidden) != 0;
    switch (e.kind) {
      case panel::ElementKind::Static:
        break;
      case panel::ElementKind::String:
        // A missing text is written as an empty one. The text is converted because JSON strings
        // must be UTF-8.
        el["text"] = utf8_from_windows1252(e.text ? e.text : "");
        el["value"] = json_number(state.value);
        break;
      case panel::ElementKind::Needle:
      case panel::ElementKind::Icon:
        el["value"] = json_number(state.value);
        break;
      case panel::ElementKind::Slider:
      case panel::ElementKind::Moving:
        // For kinds with a position, `value` holds the x coordinate; there is no separate field
        // for it in the element's state.
        el["x"] = json_number(state.value);
        el["y"] = json_number(state.value_y);
        break;
      case panel::ElementKind::Sprite:
        el["x"] = json_number(state.value);
        el["y"] = json_number(state.value_y);
        el["rotation"] = json_number(state.value_rotation);
        break;
    }
    elements.push_back(std::move(el));
  }
  j["elements"] = std::move(elements);
  Json tooltips = Json::array();
  for (const std::string& text : host.tooltips(gauge)) {
    tooltips.push_back(utf8_from_windows1252(text));
  }
  j["tooltips"] = std::move(tooltips);
  j["help"] = host.help_ids(gauge);
  return j;
}

Json token_record(Host& host, uint32_t token, std::string_view name) {
  Json j;
  j["tick"] = host.ticks();
  j["type"] = "token";
  j["token"] = token;
  // Without a name the field is left out altogether, rather than written empty.
  if (!name.empty()) j["name"] = name;
  j["value"] = json_number(host.sim().number(token));
  return j;
}

Json fail_record(const Host& host, int line, const std::string& expected,
                 const std::string& actual) {
  Json j;
  j["tick"] = host.ticks();
  j["type"] = "fail";
  j["line"] = line;
  j["expected"] = expected;
  j["actual"] = actual;
  return j;
}

Json sequence_record(const Host& host, std::size_t sequence) {
  // The entry must still be in the log, as must the record it points to.
  const SequenceEntry& entry = host.sequence()[sequence];
  switch (entry.kind) {
    case RecordKind::Key:
      return key_record(host, host.sim().keys()[entry.index]);
    case RecordKind::Sound:
      return sound_record(host, host.sounds()[entry.index]);
    case RecordKind::File:
      return file_record(host, host.files()[entry.index]);
    case RecordKind::Tone:
      // Tone leaves the switch for the return below it, so that the function ends with a return on
      // every path.
      break;
  }
  return tone_record(host, host.tones()[entry.index]);
}

namespace {

// Pieces of a record line written straight to the stream, byte for byte as
// Json::dump writes the records above, so that writing one allocates nothing.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}

  void raw(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  template <typename Int>
  void integer(Int value) {
    // The longest 64-bit number takes 20 characters, sign included, so to_chars cannot run out of
    // room and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.write(digits, end - digits);
  }
  void boolean(bool value) { raw(value ? "true" : "false"); }

  // A JSON string. Text beyond ASCII goes through the JSON library, which
  // knows what to do with bytes that are not UTF-8; record texts are ASCII.
  void string(std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
      // With `replace`, bytes that are not UTF-8 become the replacement character; by default dump
      // would throw on them. It writes the surrounding quotes itself, hence the return before the
      // ones below.
      out_ << Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    out_.put('"');
    std::size_t run = 0;  // start of the bytes not yet written
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      // Only control characters, quotes and backslashes need escaping. Everything else stays in
      // the current run and is written in one piece: for a"b the loop writes a and then the
      // escaped quote, and the b follows after the loop.
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      raw(text.substr(run, i - run));
      run = i + 1;
      switch (c) {
        case '"':
          raw("\\\"");
          break;
        case '\\':
          raw("\\\\");
          break;
        case '\b':
          raw("\\b");
          break;
        case '\f':
          raw("\\f");
          break;
        case '\n':
          raw("\\n");
          break;
        case '\r':
          raw("\\r");
          break;
        case '\t':
          raw("\\t");
          break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
          out_.write(escape, sizeof escape);
        }
      }
    }
    raw(text.substr(run));
    out_.put('"');
  }

  // `{"tick":N,"type":"TYPE","gauge":"NAME"`, which every event record starts with.
  void start(const Host& host, uint64_t tick, std::string_view type, int gauge) {
    // The object is left open for the caller to add its fields, each starting with a comma, and to
    // close with end(). `type` is written without escaping, so it must be plain text such as the
    // literals passed below.
    raw("{\"tick\":");
    integer(tick);
    raw(",\"type\":\"");
    raw(type);
    raw("\",\"gauge\":");
    string(host.gauge_name(gauge));
  }
  void end() { raw("}\n"); }

 private:
  std::ostream& out_;
};

}  // namespace

// Reading starts at the oldest entry still in the log, so events recorded before this writer
// existed are written at its first flush.
TraceWriter::TraceWriter(Host& host, std::ostream& out)
    : host_(host), out_(out), next_(host.sequence().first()), listening_(host, this) {}

// The argument is not needed: a flush writes whatever has been added since the last one, and
// nothing if that is none.
void TraceWriter::recorded(std::size_t) { flush_events(); }

// Positions in the log keep counting when old entries are dropped: the valid ones run from first()
// up to, but not including, size(). next_ moves on before the entry is written, so no entry is
// taken twice.
void TraceWriter::flush_events() {
  const RecordLog<SequenceEntry>& sequence = host_.sequence();
  // Records a writer that started late never saw may be gone from the log.
  next_ = std::max(next_, sequence.first());
  while (next_ < sequence.size()) write_entry(sequence[next_++]);
}

// A new RecordKind needs a case here and one in sequence_record; without it the line would consist
// of a closing brace alone.
void TraceWriter::write_entry(const SequenceEntry& entry) {
  LineWriter line(out_);
  switch (entry.kind) {
    case RecordKind::Key: {
      const KeyEventRecord& key = host_.sim().keys()[entry.index];
      line.start(host_, key.tick, "key", key.gauge);
      line.raw(",\"event\":");
      line.integer(key.event);
      line.raw(",\"value\":");
      line.integer(key.value);
      line.raw(key.via == KeyVia::Trigger ? ",\"via\":\"trigger\"" : ",\"via\":\"post\"");
      break;
    }
    case RecordKind::Sound: {
      const SoundRecord& sound = host_.sounds()[entry.index];
      line.start(host_, sound.tick, "sound", sound.gauge);
      line.raw(",\"file\":");
      // The name goes through string() for escaping, since a path may contain backslashes.
      line.string(sound.name);
      line.raw(",\"found\":");
      if (sound.found) {
        line.string(*sound.found);
      } else {
        line.raw("null");
      }
      break;
    }
    case RecordKind::File: {
      const FileRecord& file = host_.files()[entry.index];
      line.start(host_, file.tick, "file", file.gauge);
      line.raw(",\"path\":");
      line.string(file.path);
      line.raw(",\"text\":");
      line.string(file.text);
      if (!file.ok) line.raw(",\"ok\":false");
      break;
    }
    case RecordKind::Tone: {
      const ToneRecord& tone = host_.tones()[entry.index];
      line.start(host_, tone.tick, "tone", tone.gauge);
      line.raw(tone.play ? ",\"action\":\"play\"" : ",\"action\":\"stop\"");
      line.raw(",\"loop\":");
      line.boolean(tone.loop);
      line.raw(",\"position\":");
      line.integer(tone.position);
      break;
    }
  }
  line.end();
}

}  // namespace panelhost
