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
#include <ostream>
#include <string>
#include <vector>

#include "host/panel_config.h"
#include "host/panel_host.h"
#include "host/render.h"
#include "host/trace.h"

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

class ScriptRunner {
 public:
  ScriptRunner(Host& host, std::ostream& trace, std::ostream& errors);

  // Checks and runs a script; returns kScriptPassed, kScriptExpectFailed or
  // kScriptMalformed.
  int run(std::istream& script);
  // Checks a script without running it; false with a message naming the line.
  bool check(const std::vector<ScriptLine>& lines, std::string& error) const;

  TraceWriter& trace() { return trace_; }

  // Pictures written by `render` lines: relative file names are taken from
  // `dir` (default: the current directory), and the panel's window titles
  // from `config` when one is given.
  void set_picture_dir(std::string dir) { picture_dir_ = std::move(dir); }
  void set_panel(const PanelConfig* config) { panel_ = config; }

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
  const PanelConfig* panel_ = nullptr;
  BitmapStore bitmaps_;
};

}  // namespace panelhost
