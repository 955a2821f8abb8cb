// The JSON Lines trace of a run: one record a line, each with the tick
// (ticks completed since the first gauge was placed) and its type.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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

// Writes records to a stream, one a line, and remembers how far through the
// host's key and sound logs it has reported.
class TraceWriter {
 public:
  TraceWriter(Host& host, std::ostream& out) : host_(host), out_(out) {}
  // Text that is not UTF-8 (a script's own word, say) is written with the
  // replacement character rather than ending the run.
  void write(const Json& record) {
    out_ << record.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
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
