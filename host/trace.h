// The JSON Lines trace of a run: one record a line, each with the tick
// (ticks completed since the first gauge was placed) and its type.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/panel_host.h"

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
Json token_record(Host& host, uint32_t token);
Json fail_record(const Host& host, int line, const std::string& expected,
                 const std::string& actual);

const char* element_kind_name(panel::ElementKind kind);

// Writes records to a stream, one a line, and remembers how far through the
// host's key and sound logs it has reported.
class TraceWriter {
 public:
  TraceWriter(Host& host, std::ostream& out) : host_(host), out_(out) {}
  void write(const Json& record) { out_ << record.dump() << '\n'; }
  // Writes the key events, sounds and stored-file writes logged since the
  // last call.
  void flush_events();
  std::size_t keys_reported() const { return keys_; }
  std::size_t sounds_reported() const { return sounds_; }

 private:
  Host& host_;
  std::ostream& out_;
  std::size_t keys_ = 0;
  std::size_t sounds_ = 0;
  std::size_t files_ = 0;
  std::size_t tones_ = 0;
};

}  // namespace panelhost
