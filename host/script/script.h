// Scenario scripts: one command a line, run against a host, with a JSON
// Lines trace of what the gauges did and `expect` lines that check it.
//
// Words are separated by blanks; a word in double quotes is taken literally,
// backslashes included; `#` outside quotes starts a comment. The whole script
// is read into typed commands (host/script/script_commands.h) before anything
// runs, so a malformed line runs nothing; a gauge or module that turns out to
// be unknown when its line runs stops the script there.
#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "host/panel/pointer.h"
#include "host/script/exit_status.h"
#include "host/script/script_commands.h"
#include "host/script/trace.h"

namespace panelhost {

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
// Reads one line into its command; false with a message naming the line.
bool parse_script_line(const ScriptLine& line, ScriptCommand& command, std::string& error);
// Reads a whole script; false with a message naming the first malformed line
// (or saying that the script could not be read).
bool parse_script(std::istream& in, std::vector<ScriptCommand>& commands, std::string& error);

// A number as expectations and their failure records write it: ten
// significant digits.
std::string describe_number(double value);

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

  // Reads and runs a script; returns kExitPassed, kExitExpectFailed,
  // kExitMalformed or kExitPictureNotWritten.
  ExitStatus run(std::istream& script);
  // Runs commands already read; the same statuses.
  ExitStatus run(const std::vector<ScriptCommand>& commands);
  // Runs `commands` on from where the last call stopped, until they end
  // (the statuses of `run`) or `deadline` has passed (kExitRunning). The
  // deadline is looked at between commands and every few ticks of a `tick`
  // or `hold`, so a long one is run in slices with the host free between
  // them; the same commands go to every call until it returns a status.
  ExitStatus resume(const std::vector<ScriptCommand>& commands,
                    std::chrono::steady_clock::time_point deadline);
  // The command under way (its index) and how many of its ticks or repeats
  // have run: what a script stopped part-way has done.
  struct Position {
    std::size_t command = 0;
    bool begun = false;  // a `hold` has made its press
    uint64_t done = 0;
  };
  Position position() const { return {next_, under_way_, done_}; }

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
  // Carries out one kind of command (host/script/script.cpp).
  friend struct CommandExecutor;

  // Runs one command; kExitPassed to go on, otherwise the status that ends
  // the script, with a message in `error`.
  ExitStatus execute(const ScriptCommand& command, std::string& error,
                     std::chrono::steady_clock::time_point deadline);
  // `tick` and `hold` in slices: kExitRunning when the deadline came first.
  ExitStatus tick_slice(const TickCommand& command, std::chrono::steady_clock::time_point deadline);
  ExitStatus hold_slice(const HoldCommand& command, std::string& error,
                        std::chrono::steady_clock::time_point deadline);
  PlacedGauge* find_gauge(const std::string& name, std::string& error);
  void fail(int line, const std::string& expected, const std::string& actual);

  Host& host_;
  TraceWriter trace_;
  std::ostream& errors_;
  EventWindow window_;
  bool failed_ = false;
  std::string picture_dir_;
  PictureWriter* pictures_ = nullptr;
  // The area a `press` line holds; its `move` lines drag it.
  std::optional<HeldArea> held_;
  // Where `resume` goes on: the next command, whether it has begun, the
  // events before it began, and its ticks or repeats done so far.
  std::size_t next_ = 0;
  bool under_way_ = false;
  std::size_t keys_before_ = 0, sounds_before_ = 0;
  uint64_t done_ = 0;
  // A `hold` under way: the area it pressed (none: time only passes).
  PlacedGauge* hold_gauge_ = nullptr;
  std::optional<MouseNode> hold_area_;
  uint32_t hold_flags_ = 0;  // the area's mouse flags when it was pressed
};

}  // namespace panelhost
