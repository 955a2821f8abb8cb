// The JSON Lines trace of a run: one record a line, each with the tick
// (ticks completed since the first gauge was placed) and its type.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel/panel_host.h"

namespace panelhost {

using Json = nlohmann::ordered_json;

// A number as JSON: whole numbers without a fraction, NaN and infinities as
// null (JSON has no such numbers).
Json json_number(double value);

Json key_record(const Host& host, const KeyEventRecord& key);
Json sound_record(const Host& host, const SoundRecord& sound);
Json file_record(const Host& host, const FileRecord& file);
Json tone_record(const Host& host, const ToneRecord& tone);
// One record per live sound buffer of the sound device.
std::vector<Json> sound_buffer_records(const Host& host);
Json gauge_record(Host& host, PlacedGauge& gauge);
// A token's value; `name` (when the script named the token) follows its number.
Json token_record(Host& host, uint32_t token, std::string_view name = {});
Json fail_record(const Host& host, int line, const std::string& expected,
                 const std::string& actual);

const char* element_kind_name(panel::ElementKind kind);

// Gauge texts (tooltips, string elements) are in the simulator's code page,
// Windows-1252, where the degree sign is the single byte 0xB0; the trace and
// scripts are UTF-8. Bytes 0x80 to 0x9F that the code page leaves undefined
// become the control characters of the same number.
std::string utf8_from_windows1252(std::string_view text);

// The record of one entry of the host's sequence, which must still hold it.
Json sequence_record(const Host& host, std::size_t sequence);

// Writes records to a stream, one a line (the format: host/panel/trace_records.h).
// The host's key events, sounds, stored-file writes and tones are written as
// they happen, in the order the modules made them, without allocating (the
// writer listens to the host for as long as it lives, and gives the slot back
// to the listener it found there).
class TraceWriter : public RecordListener {
 public:
  TraceWriter(Host& host, std::ostream& out);
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Text that is not UTF-8 (a script's own word, say) is written with the
  // replacement character rather than ending the run.
  void write(const Json& record) {
    out_ << record.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
  // Writes what the host recorded and this writer has not written yet: the
  // records made before it started listening.
  void flush_events();
  void recorded(std::size_t sequence) override;

 private:
  void write_entry(const SequenceEntry& entry);

  Host& host_;
  std::ostream& out_;
  std::size_t next_ = 0;  // sequence number of the next record to write
  ListenerScope listening_;
};

}  // namespace panelhost
