// Reading scenario scripts: lines into words, words into typed commands.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "core/element_ids.h"
#include "core/sim_ids.h"
#include "host/panel/gauge_catalog.h"
#include "host/script/script.h"
#include "host/sim/model/model_settings.h"

namespace panelhost {
namespace {

using Words = std::vector<ScriptWord>;
// Reads the words of one command (w[0] is the command) into `out`, or says in
// `error` what is wrong with them.
using ParseFn = bool (*)(const Words& w, CommandBody& out, std::string& error);

// Decimal numbers such as -0.031416 or 1e-3; "nan" and "inf" are allowed so
// that scripts can feed gauges bad values.
bool parse_number(std::string_view text, double& out) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars ignores the locale and takes neither leading blanks nor a plus sign. Requiring ptr
  // == last refuses a number with something after it: "12x" stops at the x. A figure too large for
  // a double, such as 1e999, comes back with an error code and is refused as well.
  auto [ptr, ec] = std::from_chars(first, last, out, std::chars_format::general);
  return ec == std::errc() && ptr == last;
}

// The type of `out` sets the range: for a uint32_t "-1" and "4294967296" are refused. Only decimal
// digits count, so "0x10" stops after the 0 and fails. On trailing characters `out` has already
// been written although the result is false, so callers must not use it after a failure.
template <typename Int>
bool parse_integer(std::string_view text, Int& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  auto [ptr, ec] = std::from_chars(first, last, out);
  return !text.empty() && ec == std::errc() && ptr == last;
}

// A whole number within [low, high].
bool parse_in_range(std::string_view text, int64_t low, int64_t high, int32_t& out) {
  int64_t wide = 0;
  // The bounds are compared in 64 bits before the cast. The cast loses nothing as long as callers
  // pass bounds that fit an int32_t, as the drag and hold readers do.
  if (!parse_integer(text, wide) || wide < low || wide > high) return false;
  out = static_cast<int32_t>(wide);
  return true;
}

// Names start with a letter; anything else is read as a number.
bool is_name(std::string_view text) {
  // This does not decide how a word is read, since the token, event and element readers try the
  // name tables first. It picks the wording of error messages and whether `print token` shows a
  // name.
  return !text.empty() &&
         ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
}

// A token word: its number, or its name in core/sim_ids.h.
bool parse_token(const ScriptWord& word, uint32_t& out) {
  // The name table comes first; a word it does not know falls through to the number reader, which
  // fails on letters. Quotes make no difference here.
  if (const auto number = sim::token_number(word.text)) {
    out = *number;
    return true;
  }
  return parse_integer(word.text, out);
}
// What is wrong with a token word that parse_token refused.
std::string bad_token(const ScriptWord& word) {
  return is_name(word.text) ? "unknown token '" + word.text + "'" : "token must be a whole number";
}

// A key-event word: its number, or its name.
bool parse_key_event(const ScriptWord& word, uint32_t& out) {
  if (const auto number = sim::key_event_number(word.text)) {
    out = *number;
    return true;
  }
  return parse_integer(word.text, out);
}

// Says `why` in `error`, for a parse function to return.
bool fail(std::string& error, std::string why) {
  // The message carries no line number, because parse_script_line puts it in front of whatever a
  // parse function leaves in `error`.
  error = std::move(why);
  return false;
}

// Keywords match only when unquoted, which lets a script use a keyword as a plain name: `print
// sound` asks for the sounds, `print "sound"` for a gauge called sound.
bool is_word(const ScriptWord& word, std::string_view text) {
  return !word.quoted && word.text == text;
}

const std::string kCoordinates = "coordinates must be whole pixels";

// The x and y words of a pointer action, from w[first].
bool parse_point(const Words& w, std::size_t first, int32_t& x, int32_t& y, std::string& error) {
  // The caller must make sure that w[first] and w[first + 1] exist. The word counts in kCommands
  // do that: `click` needs three words after the command, so w[2] and w[3] are there.
  for (std::size_t i = first; i < first + 2; ++i) {
    int64_t wide = 0;
    if (!parse_integer(w[i].text, wide)) return fail(error, kCoordinates);
    // Reading into 64 bits first gives a number such as 3000000000 the message about the range,
    // where a 32-bit read would have failed as if it were not a whole number.
    if (wide < -kMaxScriptCoordinate || wide > kMaxScriptCoordinate) {
      return fail(error, kCoordinates + " from " + std::to_string(-kMaxScriptCoordinate) + " to " +
                             std::to_string(kMaxScriptCoordinate));
    }
    (i == first ? x : y) = static_cast<int32_t>(wide);
  }
  return true;
}

// Nothing is looked up here: the name is only stored, and whether such a module exists shows when
// the line runs.
bool parse_module(const Words& w, CommandBody& out, std::string&) {
  out = ModuleCommand{w[1].text};
  return true;
}

bool parse_gauge(const Words& w, CommandBody& out, std::string&) {
  out = GaugeCommand{w[1].text};
  return true;
}

bool parse_set(const Words& w, CommandBody& out, std::string& error) {
  SetCommand c{};
  if (!parse_token(w[1], c.token)) return fail(error, bad_token(w[1]));
  // parse_number lets nan and inf through, so `set` can store them on purpose.
  if (!parse_number(w[2].text, c.value)) return fail(error, "value must be a number");
  out = c;
  return true;
}

bool parse_seti(const Words& w, CommandBody& out, std::string& error) {
  SetiCommand c{};
  if (!parse_token(w[1], c.token)) return fail(error, bad_token(w[1]));
  // The field is an int32_t, so 2147483647 is the largest value taken and 2147483648 is refused
  // rather than wrapped.
  if (!parse_integer(w[2].text, c.value)) return fail(error, "value must be a 32-bit integer");
  out = c;
  return true;
}

bool parse_calc(const Words& w, CommandBody& out, std::string& error) {
  // The expression may stand without quotes if it is one word. With blanks in it the quotes are
  // needed, or the line has too many words for `calc`.
  CalcCommand c{w[1].text, 0};
  if (c.expression.size() > kMaxCalcExpression) {
    return fail(error,
                "a calc expression is at most " + std::to_string(kMaxCalcExpression) + " bytes");
  }
  if (!parse_number(w[2].text, c.value)) return fail(error, "value must be a number");
  out = c;
  return true;
}

bool parse_tick(const Words& w, CommandBody& out, std::string& error) {
  TickCommand c{1};
  // Without a count the 1 set above stands. The count is unsigned, so 0 is accepted and a negative
  // one refused.
  if (w.size() == 2 && !parse_integer(w[1].text, c.count))
    return fail(error, "tick count must be a whole number");
  out = c;
  return true;
}

bool parse_click(const Words& w, CommandBody& out, std::string& error) {
  ClickCommand c{w[1].text, 0, 0};
  if (!parse_point(w, 2, c.x, c.y, error)) return false;
  out = c;
  return true;
}

bool parse_drag(const Words& w, CommandBody& out, std::string& error) {
  // The last field is the number of steps, 1 unless the line gives one. In `drag G 1 2 3 4 10`
  // there are seven words with the command, and w[6] is the "10".
  DragCommand c{w[1].text, 0, 0, 0, 0, 1};
  if (!parse_point(w, 2, c.x1, c.y1, error)) return false;
  if (!parse_point(w, 4, c.x2, c.y2, error)) return false;
  if (w.size() == 7 && !parse_in_range(w[6].text, 1, kMaxDragSteps, c.steps)) {
    return fail(error, "steps must be a whole number from 1 to " + std::to_string(kMaxDragSteps));
  }
  out = c;
  return true;
}

bool parse_hold(const Words& w, CommandBody& out, std::string& error) {
  HoldCommand c{w[1].text, 0, 0, 0};
  if (!parse_point(w, 2, c.x, c.y, error)) return false;
  // Zero is a valid count: the button is then held for no ticks. The upper bound is simply the
  // largest value `repeats` can hold.
  if (!parse_in_range(w[4].text, 0, std::numeric_limits<int32_t>::max(), c.repeats)) {
    return fail(error, "repeat count must be a whole number from 0 to " +
                           std::to_string(std::numeric_limits<int32_t>::max()));
  }
  out = c;
  return true;
}

bool parse_wheel(const Words& w, CommandBody& out, std::string& error) {
  WheelCommand c{w[1].text, 0, 0, false};
  if (!parse_point(w, 2, c.x, c.y, error)) return false;
  // Both words are checked before `up` is set, so a false `up` can only mean down and never a
  // misspelt direction.
  if (!is_word(w[4], "up") && !is_word(w[4], "down")) return fail(error, "wheel turns up or down");
  c.up = is_word(w[4], "up");
  out = c;
  return true;
}

// Serves `press` and `move`, whose records both consist of gauge, x and y in that order. The
// braces below fill them by position, so reordering the fields of either record would break this.
template <typename Command>
bool parse_gauge_point(const Words& w, CommandBody& out, std::string& error) {
  Command c{w[1].text, 0, 0};
  if (!parse_point(w, 2, c.x, c.y, error)) return false;
  out = c;
  return true;
}

bool parse_unload(const Words&, CommandBody& out, std::string&) {
  out = UnloadCommand{};
  return true;
}

bool parse_model(const Words& w, CommandBody& out, std::string& error) {
  // The number of words tells the two forms apart: `model on` has two with the command, while a
  // setting has three or more and goes to check_model_setting as a whole.
  if (w.size() > 2) {
    ModelSettingCommand c;
    // These views point into the words of the line, which outlive the call. Views of c.words would
    // dangle, since that vector moves its strings when it grows. The command needs strings of its
    // own because it is kept after the line is gone.
    std::vector<std::string_view> words;
    for (std::size_t i = 1; i < w.size(); ++i) {
      c.words.push_back(w[i].text);
      words.emplace_back(w[i].text);
    }
    if (!check_model_setting(words, error)) return false;
    out = std::move(c);
    return true;
  }
  if (!is_word(w[1], "on") && !is_word(w[1], "off")) return fail(error, "model is on or off");
  out = ModelCommand{is_word(w[1], "on")};
  return true;
}

// `release TOKEN`, `release all` or `release "EXPRESSION"`.
bool parse_release(const Words& w, CommandBody& out, std::string& error) {
  // Starts out as a token release, so the last test below needs no branch for success: when
  // parse_token accepts the word it has filled c.token, and `what` is already right.
  ReleaseCommand c{ReleaseWhat::Token, 0, ""};
  // Quotes are looked at first, so `release "all"` means an expression that reads all, and a
  // quoted token name is an expression too.
  if (w[1].quoted) {
    c.what = ReleaseWhat::Calculator;
    c.expression = w[1].text;
  } else if (is_word(w[1], "all")) {
    c.what = ReleaseWhat::All;
  } else if (!parse_token(w[1], c.token)) {
    return fail(error, "release takes a token, all, or an expression in quotes");
  }
  out = c;
  return true;
}

bool parse_print(const Words& w, CommandBody& out, std::string& error) {
  if (w.size() == 2 && is_word(w[1], "sound")) {
    out = PrintCommand{PrintWhat::Sound, "", 0};
    return true;
  }
  // Without this test a forgotten token number would turn the line into a request for a gauge
  // called token.
  if (w.size() == 2 && is_word(w[1], "token"))
    return fail(error, "print token takes a token number");
  // The table allows at most two words after `print`, so three here means the token form, and past
  // this block exactly one word is left, which is the gauge.
  if (w.size() == 3) {
    if (!is_word(w[1], "token")) return fail(error, "print takes a gauge, or token and a number");
    PrintCommand c{PrintWhat::Token, "", 0};
    if (!parse_token(w[2], c.token)) return fail(error, bad_token(w[2]));
    // A token the script names is printed with its name.
    c.named = is_name(w[2].text);
    out = c;
    return true;
  }
  out = PrintCommand{PrintWhat::Gauge, w[1].text, 0};
  return true;
}

// An element word of a gauge: its index, or its name in core/element_ids.h.
bool parse_element_index(const ScriptWord& gauge, const ScriptWord& word, uint32_t& out) {
  // The gauge as a script names it: NAME or MODULE!NAME.
  if (const auto index = el::element_index(parse_gauge_reference(gauge.text).name, word.text)) {
    out = *index;
    return true;
  }
  // Any number that fits 32 bits is accepted, whether or not the gauge has that many elements;
  // missing_element holds the words for the case that it has not.
  return parse_integer(word.text, out);
}

// `expect hidden|shown|text|value "GAUGE" I ...`: the gauge and element. The
// element's number stands in the description, whichever way it was written.
bool parse_element(const Words& w, ExpectCommand& c, std::string& error) {
  // Callers must have checked that w[3] exists, since `expect` itself promises no more than w[2].
  if (!parse_element_index(w[2], w[3], c.index)) {
    return fail(error, is_name(w[3].text) ? "unknown element '" + w[3].text + "' of " + w[2].text
                                          : "element index must be a whole number");
  }
  c.gauge = w[2].text;
  // For `expect shown "ALT" 3` this gives "ALT element 3 shown". If the script had named the
  // element, the number found for it would stand there instead.
  c.missing_element = w[2].text + " element " + std::to_string(c.index) + " " + w[1].text;
  return true;
}

// Each kind of expectation reads its words (w[1] names the kind) into `c`.
using ExpectParseFn = bool (*)(const Words& w, ExpectCommand& c, std::string& error);

bool expect_key(const Words& w, ExpectCommand& c, std::string& error) {
  // `expect` may have two to six words after it, depending on the kind, so each of these readers
  // has to check its own count before it reads beyond w[2].
  if (w.size() != 4) return fail(error, "expect key takes an event and a value");
  if (!parse_key_event(w[2], c.event)) {
    return fail(error, is_name(w[2].text) ? "unknown key event '" + w[2].text + "'"
                                          : "event must be a whole number");
  }
  if (!parse_integer(w[3].text, c.value)) return fail(error, "value must be a 32-bit integer");
  c.kind = ExpectKind::Key;
  // The event and value are repeated as the script wrote them, so a named event keeps its name in
  // a failure record.
  c.description = "key " + w[2].text + " " + w[3].text;
  return true;
}

bool expect_no(const Words& w, ExpectCommand& c, std::string& error) {
  // The words must be unquoted here, so `expect no "key"` is refused.
  if (w.size() != 3 || (!is_word(w[2], "key") && !is_word(w[2], "sound"))) {
    return fail(error, "expect no takes key or sound");
  }
  c.kind = is_word(w[2], "key") ? ExpectKind::NoKey : ExpectKind::NoSound;
  c.description = is_word(w[2], "key") ? "no key" : "no sound";
  return true;
}

bool expect_sound(const Words& w, ExpectCommand& c, std::string& error) {
  if (w.size() != 3) return fail(error, "expect sound takes a file name");
  c.kind = ExpectKind::Sound;
  c.text = w[2].text;
  c.description = "sound " + w[2].text;
  return true;
}

bool expect_hidden_or_shown(const Words& w, ExpectCommand& c, std::string& error) {
  if (w.size() != 4) return fail(error, "expect hidden/shown takes a gauge and an element index");
  if (!parse_element(w, c, error)) return false;
  // parse_expect chose this function by w[1], so if the word is not hidden it is shown.
  c.kind = w[1].text == "hidden" ? ExpectKind::Hidden : ExpectKind::Shown;
  c.description = c.missing_element;
  return true;
}

// `expect value "GAUGE" I [x|y|rotation] NUMBER [TOL]`
bool expect_value(const Words& w, ExpectCommand& c, std::string& error) {
  const std::size_t n = w.size();
  if (n < 5) return fail(error, "expect value takes a gauge, an element index and a number");
  if (!parse_element(w, c, error)) return false;
  c.kind = ExpectKind::Value;
  // `at` is the place of the expected number. In `expect value G 2 x 1.5 0.1` the axis moves it
  // from 4 to 5, so 1.5 is read from w[5] and the tolerance from w[6].
  std::size_t at = 4;
  std::string axis;
  if (is_word(w[4], "x") || is_word(w[4], "y") || is_word(w[4], "rotation")) {
    c.axis = is_word(w[4], "x")   ? ValueAxis::X
             : is_word(w[4], "y") ? ValueAxis::Y
                                  : ValueAxis::Rotation;
    axis = " " + w[4].text;
    ++at;
  }
  // With an axis but no number, as in `expect value G 2 x`, `at` is 5 and equals n, so the first
  // test keeps the second from reading past the end.
  if (at >= n || !parse_number(w[at].text, c.expected))
    return fail(error, "expected value must be a number");
  // Without this word the tolerance keeps the 1e-9 it has by default in ExpectCommand.
  if (at + 1 < n && !parse_number(w[at + 1].text, c.tolerance))
    return fail(error, "tolerance must be a number");
  // The table allows seven words in all for the sake of the axis. A line without one can therefore
  // still carry a word too many, which is caught here.
  if (at + 2 < n) return fail(error, "too many words");
  // The number is written anew instead of copied from the script, so 1.50 appears as 1.5.
  c.description = w[2].text + " element " + std::to_string(c.index) + axis + " value " +
                  describe_number(c.expected);
  return true;
}

bool expect_text(const Words& w, ExpectCommand& c, std::string& error) {
  // An empty pair of quotes counts as a word, so the expected text may be empty.
  if (w.size() != 5) return fail(error, "expect text takes a gauge, an element index and a text");
  if (!parse_element(w, c, error)) return false;
  c.kind = ExpectKind::Text;
  c.text = w[4].text;
  c.description = w[2].text + " element " + std::to_string(c.index) + " text " + w[4].text;
  return true;
}

// A tooltip belongs to the gauge and not to an element, so the index and missing_element keep
// their defaults.
bool expect_tooltip(const Words& w, ExpectCommand& c, std::string& error) {
  if (w.size() != 4) return fail(error, "expect tooltip takes a gauge and a text");
  c.kind = ExpectKind::Tooltip;
  c.gauge = w[2].text;
  c.text = w[3].text;
  c.description = "tooltip " + w[3].text;
  return true;
}

// Ties the word after `expect` to the function that reads the rest. A function may serve two
// words, as with hidden and shown, and then looks at w[1] itself.
struct ExpectSpec {
  std::string_view name;
  ExpectParseFn parse;
};

// clang-format off
constexpr ExpectSpec kExpectations[] = {
    {"key", expect_key},
    {"no", expect_no},
    {"sound", expect_sound},
    {"hidden", expect_hidden_or_shown},
    {"shown", expect_hidden_or_shown},
    {"value", expect_value},
    {"text", expect_text},
    {"tooltip", expect_tooltip},
};
// clang-format on

bool parse_expect(const Words& w, CommandBody& out, std::string& error) {
  for (const ExpectSpec& entry : kExpectations) {
    if (!is_word(w[1], entry.name)) continue;
    // The empty braces set `kind` to its first value, Key, so each reader has to set its own kind.
    // `out` is assigned only after the reader succeeds.
    ExpectCommand c{};
    if (!entry.parse(w, c, error)) return false;
    out = std::move(c);
    return true;
  }
  return fail(error, "unknown expectation: " + w[1].text);
}

// `render "FILE.png"` draws the whole panel, `render "GAUGE" "FILE.png"` one
// gauge.
bool parse_render(const Words& w, CommandBody& out, std::string& error) {
  // The file is the last word in both forms. At least one word must follow `render`, so back() is
  // never the command itself.
  if (w.back().text.empty()) return fail(error, "render needs a file name");
  // An empty gauge name stands for the whole panel.
  out = RenderCommand{w.size() == 3 ? w[1].text : "", w.back().text};
  return true;
}

// `flight on|off` and the `fly` lines (host/script/script_commands.h).
bool parse_flight(const Words& w, CommandBody& out, std::string& error) {
  if (!is_word(w[1], "on") && !is_word(w[1], "off")) return fail(error, "flight is on or off");
  // `flight` shares its record with `fly`, but its table entry differs: it is not marked as
  // running module code, while `fly` is.
  FlyCommand c;
  c.what = is_word(w[1], "on") ? FlyWhat::Start : FlyWhat::Stop;
  out = c;
  return true;
}

bool parse_fly(const Words& w, CommandBody& out, std::string& error) {
  FlyCommand c;
  c.what = FlyWhat::Off;
  // Joins the words after `fly` with single blanks, whatever spacing the script used: `fly pitch 5
  // bank 10` gives "pitch 5 bank 10". Quotes are dropped.
  for (std::size_t i = 1; i < w.size(); ++i) c.description += (i > 1 ? " " : "") + w[i].text;
  // Stricter than parse_number: quoted words, nan and inf are refused. A nan would otherwise slip
  // through the range tests below, because every comparison with it is false.
  const auto number = [&](std::size_t i, double& value) {
    return i < w.size() && !w[i].quoted && parse_number(w[i].text, value) && std::isfinite(value);
  };
  // Sets c.quantity only when the word is a known quantity; the caller must stop on false, or the
  // default quantity would be used.
  const auto quantity = [&](std::size_t i) {
    const auto q = i < w.size() ? flight_quantity(w[i].text) : std::nullopt;
    if (q) c.quantity = *q;
    return q.has_value();
  };
  // `what` is Off from the start, so `off` needs no assignment of its own.
  if (w.size() == 2 && (is_word(w[1], "off") || is_word(w[1], "print"))) {
    if (is_word(w[1], "print")) c.what = FlyWhat::Print;
    out = c;
    return true;
  }
  // Each form is recognised by its keyword together with its number of words, so `fly pitch 5`
  // matches none of them and gets the general message at the end.
  if (w.size() == 5 && is_word(w[1], "pitch") && is_word(w[3], "bank")) {
    c.what = FlyWhat::Hold;
    if (!number(2, c.a) || !number(4, c.b))
      return fail(error, "fly pitch DEG bank DEG takes two numbers");
  } else if (w.size() == 5 && is_word(w[1], "controls")) {
    c.what = FlyWhat::Controls;
    if (!number(2, c.a) || !number(3, c.b) || !number(4, c.c)) {
      return fail(error, "fly controls takes elevator, aileron and rudder from -1 to 1");
    }
  } else if (w.size() == 6 && is_word(w[1], "until")) {
    c.what = FlyWhat::Until;
    if (!quantity(2)) return fail(error, "fly until: unknown quantity '" + w[2].text + "'");
    if (!is_word(w[3], ">") && !is_word(w[3], "<"))
      return fail(error, "fly until QUANTITY > or < VALUE SECONDS");
    c.above = is_word(w[3], ">");
    if (!number(4, c.a) || !number(5, c.b) || c.b <= 0 || c.b > 3600) {
      return fail(error, "fly until takes a value and a time of 1 to 3600 seconds");
    }
  } else if (w.size() == 5 && is_word(w[1], "expect")) {
    c.what = FlyWhat::Expect;
    if (!quantity(2)) return fail(error, "fly expect: unknown quantity '" + w[2].text + "'");
    // The two bounds may be equal, but a minimum above the maximum could never be met and is
    // refused when the script is read.
    if (!number(3, c.a) || !number(4, c.b) || c.a > c.b)
      return fail(error, "fly expect QUANTITY MIN MAX");
  } else {
    return fail(error, "fly takes pitch/bank, controls, until, expect, print or off");
  }
  out = c;
  return true;
}

// The word counts are what allows the parse functions to index `w` without checking its size.
// Lowering min_args or raising max_args means going through the function again: parse_drag, for
// one, treats w[6] as present only when there are seven words.
struct CommandSpec {
  std::string_view name;
  int min_args;  // words after the command
  int max_args;
  bool runs_module_code;  // its key events and sounds are what `expect` looks at
  ParseFn parse;
};

// clang-format off
constexpr CommandSpec kCommands[] = {
    {"module", 1, 1, false, parse_module},
    {"gauge", 1, 1, true, parse_gauge},
    {"set", 2, 2, false, parse_set},
    {"seti", 2, 2, false, parse_seti},
    {"calc", 2, 2, false, parse_calc},
    {"tick", 0, 1, true, parse_tick},
    {"click", 3, 3, true, parse_click},
    {"drag", 5, 6, true, parse_drag},
    {"hold", 4, 4, true, parse_hold},
    {"wheel", 4, 4, true, parse_wheel},
    {"press", 3, 3, true, parse_gauge_point<PressCommand>},
    {"move", 3, 3, true, parse_gauge_point<MoveCommand>},
    {"unload", 0, 0, true, parse_unload},
    {"model", 1, 4, false, parse_model},
    {"print", 1, 2, false, parse_print},
    {"expect", 2, 6, false, parse_expect},
    {"render", 1, 2, false, parse_render},
    {"release", 1, 1, false, parse_release},
    {"flight", 1, 1, false, parse_flight},
    {"fly", 1, 5, true, parse_fly},
};
// clang-format on

const CommandSpec* find_command(std::string_view name) {
  // The comparison is exact, so commands must be written in lower case as in the table.
  for (const CommandSpec& entry : kCommands) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string describe_number(double value) {
  char buffer[64];
  // Ten digits hide the rounding of binary fractions: 0.1 + 0.2 is written as 0.3. The buffer is
  // ample, since the longest result, such as -1.234567891e-308, has 17 characters.
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

// Adds to `lines` without clearing it. Quotes have no escape, so a word can never contain a double
// quote, and a quoted word must end on the line it began on.
bool split_script(std::istream& in, std::vector<ScriptLine>& lines, std::string& error) {
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    // Blank lines and comments are counted too, so the number in a message is the one an editor
    // shows.
    ++number;
    // getline removes only the newline. With Windows line ends the carriage return would otherwise
    // become part of the last word and spoil numbers and names.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ScriptLine line{.number = number, .words = {}};
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == ' ' || c == '\t') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        const std::size_t end = text.find('"', i + 1);
        if (end == std::string::npos) {
          error = "line " + std::to_string(number) + ": unterminated quote";
          return false;
        }
        // Pushed even when there is nothing between the quotes, so that "" counts as a word.
        line.words.push_back({text.substr(i + 1, end - i - 1), true});
        i = end + 1;
      } else {
        // A bare word also ends at a quote or a #, without any blank: `a"b c"d` gives the three
        // words a, b c and d, and `G#1` gives G followed by a comment. The first character is none
        // of these, so the loop always moves forward.
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '#' &&
               text[end] != '"') {
          ++end;
        }
        line.words.push_back({text.substr(i, end - i), false});
        i = end;
      }
    }
    // Lines without words are dropped here, and parse_script_line relies on that when it takes
    // words[0].
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  // getline stops at the end of the text and on a failed read alike (the
  // stream sets badbit for an error of its buffer, or for memory running out).
  if (in.bad()) {
    error = "cannot read the script after line " + std::to_string(number) + ": read error";
    return false;
  }
  return true;
}

bool parse_script_line(const ScriptLine& line, ScriptCommand& command, std::string& error) {
  const std::string where = "line " + std::to_string(line.number) + ": ";
  const ScriptWord& word = line.words[0];
  // A quoted command is never looked up, so `"tick"` is reported as unknown.
  const CommandSpec* command_entry = word.quoted ? nullptr : find_command(word.text);
  if (command_entry == nullptr) {
    error = where + "unknown command '" + word.text + "'";
    return false;
  }
  const int args = static_cast<int>(line.words.size()) - 1;
  // This test has to come before the parse function is called, because those functions index the
  // words on the strength of it.
  if (args < command_entry->min_args || args > command_entry->max_args) {
    error = where + "wrong number of words for '" + word.text + "'";
    return false;
  }
  command.line = line.number;
  command.runs_module_code = command_entry->runs_module_code;
  if (!command_entry->parse(line.words, command.body, error)) {
    error.insert(0, where);
    return false;
  }
  return true;
}

bool parse_script(std::istream& in, std::vector<ScriptCommand>& commands, std::string& error) {
  std::vector<ScriptLine> lines;
  // The text is split completely before any command is parsed. If that fails, `commands` has not
  // been touched.
  if (!split_script(in, lines, error)) return false;
  commands.clear();
  commands.reserve(lines.size());
  for (const ScriptLine& line : lines) {
    ScriptCommand command;
    // On failure the commands read before this line remain in `commands`, so a caller must look at
    // the result before using them.
    if (!parse_script_line(line, command, error)) return false;
    commands.push_back(std::move(command));
  }
  return true;
}

}  // namespace panelhost
