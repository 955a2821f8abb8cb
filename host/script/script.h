// Scenario scripts: one command a line, run against a host, with a JSON
// Lines trace of what the gauges did and `expect` lines that check it.
//
// Words are separated by blanks; a word in double quotes is taken literally,
// backslashes included; `#` outside quotes starts a comment. The whole script
// is checked before anything runs, so a malformed line runs nothing; a gauge
// or module that turns out to be unknown when its line runs stops the script
// there.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "host/panel/pointer.h"
#include "host/script/trace.h"

namespace panelhost {

inline constexpr int kScriptPassed = 0;
inline constexpr int kScriptExpectFailed = 1;
inline constexpr int kScriptMalformed = 2;

struct ScriptWord {
  std::string text;
  bool quoted = false;
};

struct ScriptLine {
  int number = 0;
  std::vector<ScriptWord> words;  // the command first
};

// Splits a script into its lines of words; false with a message on a
// malformed line (an unterminated quote).
bool split_script(std::istream& in, std::vector<ScriptLine>& lines, std::string& error);

// Draws the pictures that `render` lines ask for. The renderer provides one
// (host/render/); a host built without it has none, and a `render` line there
// stops the script with an error.
class PictureWriter {
 public:
  virtual ~PictureWriter() = default;
  // The whole panel; false when the picture cannot be written.
  virtual bool write_panel(Host& host, const std::string& file) = 0;
  // One gauge at the size of its background bitmap.
  virtual bool write_gauge(PlacedGauge& gauge, const std::string& file) = 0;
};

class ScriptRunner {
 public:
  ScriptRunner(Host& host, std::ostream& trace, std::ostream& errors);

  // Checks and runs a script; returns kScriptPassed, kScriptExpectFailed or
  // kScriptMalformed.
  int run(std::istream& script);
  // Checks a script without running it; false with a message naming the line.
  bool check(const std::vector<ScriptLine>& lines, std::string& error) const;

  TraceWriter& trace() { return trace_; }

  // Pictures written by `render` lines: drawn by `pictures` (none: `render`
  // lines fail), relative file names taken from `dir` (default: the current
  // directory).
  void set_pictures(PictureWriter* pictures) { pictures_ = pictures; }
  void set_picture_dir(std::string dir) { picture_dir_ = std::move(dir); }

 private:
  struct EventWindow {
    std::size_t keys_begin = 0, keys_end = 0;
    std::size_t sounds_begin = 0, sounds_end = 0;
  };

  // Runs one line; false (with a message) when it cannot be carried out.
  bool execute(const ScriptLine& line, std::string& error);
  bool run_expect(const ScriptLine& line, std::string& error);
  bool run_render(const ScriptLine& line, std::string& error);
  PlacedGauge* gauge_word(const ScriptWord& word, std::string& error);
  void fail(const ScriptLine& line, const std::string& expected, const std::string& actual);

  Host& host_;
  TraceWriter trace_;
  std::ostream& errors_;
  EventWindow window_;
  bool failed_ = false;
  std::string picture_dir_;
  PictureWriter* pictures_ = nullptr;
  // The area a `press` line holds; its `move` lines drag it.
  std::optional<HeldArea> held_;
};

}  // namespace panelhost
