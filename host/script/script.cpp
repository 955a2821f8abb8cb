#include "host/script/script.h"

#include <charconv>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string_view>

#include "host/script/trace.h"

namespace panelhost {
namespace {

enum class Cmd : uint8_t {
  Module, Gauge, Set, Seti, Calc, Tick, Click, Drag, Hold, Wheel, Unload, Model, Print, Expect,
  Render, Press, Move,
};

struct CommandSpec {
  std::string_view name;
  Cmd cmd;
  int min_args;  // words after the command
  int max_args;
  bool runs_module_code;  // its key events and sounds are what `expect` looks at
};

constexpr CommandSpec kCommands[] = {
    {"module", Cmd::Module, 1, 1, false},
    {"gauge", Cmd::Gauge, 1, 1, true},
    {"set", Cmd::Set, 2, 2, false},
    {"seti", Cmd::Seti, 2, 2, false},
    {"calc", Cmd::Calc, 2, 2, false},
    {"tick", Cmd::Tick, 0, 1, true},
    {"click", Cmd::Click, 3, 3, true},
    {"drag", Cmd::Drag, 5, 6, true},
    {"hold", Cmd::Hold, 4, 4, true},
    {"wheel", Cmd::Wheel, 4, 4, true},
    {"press", Cmd::Press, 3, 3, true},
    {"move", Cmd::Move, 3, 3, true},
    {"unload", Cmd::Unload, 0, 0, true},
    {"model", Cmd::Model, 1, 1, false},
    {"print", Cmd::Print, 1, 2, false},
    {"expect", Cmd::Expect, 2, 6, false},
    {"render", Cmd::Render, 1, 2, false},
};

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& command_entry : kCommands) {
    if (command_entry.name == name) return &command_entry;
  }
  return nullptr;
}

// Decimal numbers such as -0.031416 or 1e-3; "nan" and "inf" are allowed so
// that scripts can feed gauges bad values.
bool parse_number(std::string_view text, double& out) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [ptr, ec] = std::from_chars(first, last, out, std::chars_format::general);
  return ec == std::errc() && ptr == last;
}

template <typename Int>
bool parse_integer(std::string_view text, Int& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  auto [ptr, ec] = std::from_chars(first, last, out);
  return !text.empty() && ec == std::errc() && ptr == last;
}

std::string describe_number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

bool is_word(const ScriptWord& word, std::string_view text) {
  return !word.quoted && word.text == text;
}

// Argument checks, by command. Each returns an empty string when the words
// are well formed, otherwise what is wrong.
std::string check_arguments(Cmd cmd, const std::vector<ScriptWord>& w) {
  const std::size_t n = w.size();  // w[0] is the command
  double number;
  uint32_t u32;
  int32_t i32;
  auto integers = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < n; ++i) {
      if (!parse_integer(w[i].text, i32)) return false;
    }
    return true;
  };
  switch (cmd) {
    case Cmd::Module:
    case Cmd::Gauge:
    case Cmd::Unload:
      return "";
    case Cmd::Render:
      return w.back().text.empty() ? "render needs a file name" : "";
    case Cmd::Set:
      if (!parse_integer(w[1].text, u32)) return "token must be a whole number";
      if (!parse_number(w[2].text, number)) return "value must be a number";
      return "";
    case Cmd::Seti:
      if (!parse_integer(w[1].text, u32)) return "token must be a whole number";
      if (!parse_integer(w[2].text, i32)) return "value must be a 32-bit integer";
      return "";
    case Cmd::Calc:
      if (!parse_number(w[2].text, number)) return "value must be a number";
      return "";
    case Cmd::Tick:
      if (n == 2 && !parse_integer(w[1].text, u32)) return "tick count must be a whole number";
      return "";
    case Cmd::Click:
    case Cmd::Press:
    case Cmd::Move:
      return integers(2, 4) ? "" : "coordinates must be whole pixels";
    case Cmd::Drag:
      if (!integers(2, 6)) return "coordinates must be whole pixels";
      if (n == 7 && (!parse_integer(w[6].text, u32) || u32 == 0)) {
        return "steps must be a whole number of at least 1";
      }
      return "";
    case Cmd::Hold:
      if (!integers(2, 4)) return "coordinates must be whole pixels";
      if (!parse_integer(w[4].text, u32)) return "repeat count must be a whole number";
      return "";
    case Cmd::Wheel:
      if (!integers(2, 4)) return "coordinates must be whole pixels";
      if (!is_word(w[4], "up") && !is_word(w[4], "down")) return "wheel turns up or down";
      return "";
    case Cmd::Model:
      return is_word(w[1], "on") || is_word(w[1], "off") ? "" : "model is on or off";
    case Cmd::Print:
      if (n == 2 && is_word(w[1], "sound")) return "";
      if (n == 3) {
        if (!is_word(w[1], "token")) return "print takes a gauge, or token and a number";
        if (!parse_integer(w[2].text, u32)) return "token must be a whole number";
      }
      return "";
    case Cmd::Expect: {
      const std::string_view what = w[1].quoted ? std::string_view() : std::string_view(w[1].text);
      if (what == "key") {
        if (n != 4) return "expect key takes an event and a value";
        if (!parse_integer(w[2].text, u32)) return "event must be a whole number";
        if (!parse_integer(w[3].text, i32)) return "value must be a 32-bit integer";
        return "";
      }
      if (what == "no") {
        if (n != 3 || (!is_word(w[2], "key") && !is_word(w[2], "sound"))) {
          return "expect no takes key or sound";
        }
        return "";
      }
      if (what == "sound") return n == 3 ? "" : "expect sound takes a file name";
      if (what == "hidden" || what == "shown") {
        if (n != 4) return "expect hidden/shown takes a gauge and an element index";
        return parse_integer(w[3].text, u32) ? "" : "element index must be a whole number";
      }
      if (what == "value") {
        if (n < 5) return "expect value takes a gauge, an element index and a number";
        if (!parse_integer(w[3].text, u32)) return "element index must be a whole number";
        std::size_t at = 4;
        if (is_word(w[4], "x") || is_word(w[4], "y") || is_word(w[4], "rotation")) ++at;
        if (at >= n || !parse_number(w[at].text, number)) return "expected value must be a number";
        if (at + 1 < n && !parse_number(w[at + 1].text, number)) {
          return "tolerance must be a number";
        }
        if (at + 2 < n) return "too many words";
        return "";
      }
      if (what == "text") {
        if (n != 5) return "expect text takes a gauge, an element index and a text";
        return parse_integer(w[3].text, u32) ? "" : "element index must be a whole number";
      }
      if (what == "tooltip") return n == 4 ? "" : "expect tooltip takes a gauge and a text";
      return "unknown expectation: " + w[1].text;
    }
  }
  return "";
}

}  // namespace

bool split_script(std::istream& in, std::vector<ScriptLine>& lines, std::string& error) {
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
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
        line.words.push_back({text.substr(i + 1, end - i - 1), true});
        i = end + 1;
      } else {
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '#' &&
               text[end] != '"') {
          ++end;
        }
        line.words.push_back({text.substr(i, end - i), false});
        i = end;
      }
    }
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return true;
}

ScriptRunner::ScriptRunner(Host& host, std::ostream& trace, std::ostream& errors)
    : host_(host), trace_(host, trace), errors_(errors) {}

bool ScriptRunner::check(const std::vector<ScriptLine>& lines, std::string& error) const {
  for (const ScriptLine& line : lines) {
    const std::string where = "line " + std::to_string(line.number) + ": ";
    const ScriptWord& command = line.words[0];
    const CommandSpec* command_entry = command.quoted ? nullptr : find_command(command.text);
    if (command_entry == nullptr) {
      error = where + "unknown command '" + command.text + "'";
      return false;
    }
    const int args = static_cast<int>(line.words.size()) - 1;
    if (args < command_entry->min_args || args > command_entry->max_args) {
      error = where + "wrong number of words for '" + command.text + "'";
      return false;
    }
    if (std::string why = check_arguments(command_entry->cmd, line.words); !why.empty()) {
      error = where + why;
      return false;
    }
  }
  return true;
}

int ScriptRunner::run(std::istream& script) {
  std::vector<ScriptLine> lines;
  std::string error;
  if (!split_script(script, lines, error) || !check(lines, error)) {
    errors_ << error << '\n';
    return kScriptMalformed;
  }
  for (const ScriptLine& line : lines) {
    if (!execute(line, error)) {
      trace_.flush_events();
      errors_ << "line " << line.number << ": " << error << '\n';
      return kScriptMalformed;
    }
  }
  return failed_ ? kScriptExpectFailed : kScriptPassed;
}

PlacedGauge* ScriptRunner::gauge_word(const ScriptWord& word, std::string& error) {
  PlacedGauge* gauge = host_.find_gauge(word.text);
  if (gauge == nullptr) error = "no gauge '" + word.text + "' is placed";
  return gauge;
}

void ScriptRunner::fail(const ScriptLine& line, const std::string& expected,
                        const std::string& actual) {
  failed_ = true;
  trace_.write(fail_record(host_, line.number, expected, actual));
}

bool ScriptRunner::execute(const ScriptLine& line, std::string& error) {
  const std::vector<ScriptWord>& w = line.words;
  const CommandSpec& command_entry = *find_command(w[0].text);
  const std::size_t keys_before = host_.sim().keys().size();
  const std::size_t sounds_before = host_.sounds().size();
  auto integer = [&](std::size_t i) {
    int32_t v = 0;
    parse_integer(w[i].text, v);
    return v;
  };
  auto number = [&](std::size_t i) {
    double v = 0;
    parse_number(w[i].text, v);
    return v;
  };
  auto token = [&](std::size_t i) {
    uint32_t v = 0;
    parse_integer(w[i].text, v);
    return v;
  };

  try {
    switch (command_entry.cmd) {
      case Cmd::Module:
        host_.load_module(w[1].text);
        break;
      case Cmd::Gauge:
        host_.place(w[1].text);
        break;
      case Cmd::Set:
        host_.sim().set_float(token(1), number(2));
        break;
      case Cmd::Seti:
        host_.sim().set_int32(token(1), integer(2));
        break;
      case Cmd::Calc:
        host_.sim().set_calculator(w[1].text, number(2));
        break;
      case Cmd::Tick:
        host_.tick(w.size() > 1 ? token(1) : 1);
        break;
      case Cmd::Click:
      case Cmd::Drag:
      case Cmd::Hold:
      case Cmd::Wheel: {
        PlacedGauge* gauge = gauge_word(w[1], error);
        if (gauge == nullptr) return false;
        if (command_entry.cmd == Cmd::Click) host_.click(*gauge, integer(2), integer(3));
        if (command_entry.cmd == Cmd::Drag) {
          host_.drag(*gauge, integer(2), integer(3), integer(4), integer(5),
                     w.size() > 6 ? integer(6) : 1);
        }
        if (command_entry.cmd == Cmd::Hold) host_.hold(*gauge, integer(2), integer(3), integer(4));
        if (command_entry.cmd == Cmd::Wheel) host_.wheel(*gauge, integer(2), integer(3), w[4].text == "up");
        break;
      }
      case Cmd::Press:
      case Cmd::Move: {
        PlacedGauge* gauge = gauge_word(w[1], error);
        if (gauge == nullptr) return false;
        if (command_entry.cmd == Cmd::Press) {
          held_ = press_area(host_, *gauge, integer(2), integer(3));
        } else if (held_ && held_->gauge == gauge) {
          move_held(host_, *held_, integer(2), integer(3));
        }
        break;
      }
      case Cmd::Unload:
        held_.reset();
        host_.unload();
        break;
      case Cmd::Model:
        host_.set_model_enabled(w[1].text == "on");
        break;
      case Cmd::Print:
        if (w.size() == 3) {
          trace_.write(token_record(host_, token(2)));
        } else if (is_word(w[1], "sound")) {
          for (const Json& record : sound_buffer_records(host_)) trace_.write(record);
        } else {
          PlacedGauge* gauge = gauge_word(w[1], error);
          if (gauge == nullptr) return false;
          trace_.write(gauge_record(host_, *gauge));
        }
        break;
      case Cmd::Expect:
        return run_expect(line, error);
      case Cmd::Render:
        return run_render(line, error);
    }
  } catch (const HostError& e) {
    error = e.what();
    return false;
  }
  if (command_entry.runs_module_code) {
    window_ = {keys_before, host_.sim().keys().size(), sounds_before, host_.sounds().size()};
    trace_.flush_events();
  }
  return true;
}

// `render "FILE.png"` draws the whole panel, `render "GAUGE" "FILE.png"` one
// gauge.
bool ScriptRunner::run_render(const ScriptLine& line, std::string& error) {
  const std::vector<ScriptWord>& w = line.words;
  std::filesystem::path file(w.back().text);
  if (file.is_relative() && !picture_dir_.empty()) file = std::filesystem::path(picture_dir_) / file;
  if (pictures_ == nullptr) {
    error = "this panelhost draws no pictures";
    return false;
  }
  bool written = false;
  if (w.size() == 3) {
    PlacedGauge* gauge = gauge_word(w[1], error);
    if (gauge == nullptr) return false;
    written = pictures_->write_gauge(*gauge, file.string());
  } else {
    written = pictures_->write_panel(host_, file.string());
  }
  if (!written) error = "cannot write the picture " + file.string();
  return written;
}

bool ScriptRunner::run_expect(const ScriptLine& line, std::string& error) {
  const std::vector<ScriptWord>& w = line.words;
  const std::string& what = w[1].text;
  const auto& keys = host_.sim().keys();
  const auto& sounds = host_.sounds();

  auto keys_seen = [&] {
    std::string seen;
    for (std::size_t i = window_.keys_begin; i < window_.keys_end; ++i) {
      if (!seen.empty()) seen += ", ";
      seen += std::to_string(keys[i].event) + " " + std::to_string(keys[i].value);
    }
    return seen.empty() ? std::string("no key") : "keys " + seen;
  };
  auto sounds_seen = [&] {
    std::string seen;
    for (std::size_t i = window_.sounds_begin; i < window_.sounds_end; ++i) {
      if (!seen.empty()) seen += ", ";
      seen += sounds[i].name;
    }
    return seen.empty() ? std::string("no sound") : "sounds " + seen;
  };

  if (what == "key") {
    uint32_t event = 0;
    int32_t value = 0;
    parse_integer(w[2].text, event);
    parse_integer(w[3].text, value);
    bool seen = false;
    for (std::size_t i = window_.keys_begin; i < window_.keys_end; ++i) {
      seen = seen || (keys[i].event == event && keys[i].value == value);
    }
    if (!seen) fail(line, "key " + w[2].text + " " + w[3].text, keys_seen());
    return true;
  }
  if (what == "no") {
    if (w[2].text == "key" && window_.keys_end != window_.keys_begin) {
      fail(line, "no key", keys_seen());
    }
    if (w[2].text == "sound" && window_.sounds_end != window_.sounds_begin) {
      fail(line, "no sound", sounds_seen());
    }
    return true;
  }
  if (what == "sound") {
    bool seen = false;
    for (std::size_t i = window_.sounds_begin; i < window_.sounds_end; ++i) {
      seen = seen || sounds[i].name == w[2].text;
    }
    if (!seen) fail(line, "sound " + w[2].text, sounds_seen());
    return true;
  }
  if (what == "tooltip") {
    PlacedGauge* gauge = gauge_word(w[2], error);
    if (gauge == nullptr) return false;
    // Scripts are UTF-8; the gauges' texts are Windows-1252.
    const std::vector<std::string> texts = host_.tooltips(*gauge);
    bool seen = false;
    std::string all;
    for (const std::string& raw : texts) {
      const std::string text = utf8_from_windows1252(raw);
      seen = seen || text == w[3].text;
      all += (all.empty() ? "" : " | ") + text;
    }
    if (!seen) fail(line, "tooltip " + w[3].text, texts.empty() ? "no tooltip" : all);
    return true;
  }

  // The remaining expectations name an element of a gauge.
  PlacedGauge* gauge = gauge_word(w[2], error);
  if (gauge == nullptr) return false;
  uint32_t index = 0;
  parse_integer(w[3].text, index);
  const ElementState* state = gauge->element(index);
  const std::string which = w[2].text + " element " + w[3].text;
  if (state == nullptr) {
    fail(line, which + " " + what, "no such element");
    return true;
  }
  const panel::Element& element = *state->element;
  if (what == "hidden" || what == "shown") {
    const bool hidden = (element.draw_flags & panel::kDrawHidden) != 0;
    if (hidden != (what == "hidden")) fail(line, which + " " + what, hidden ? "hidden" : "shown");
    return true;
  }
  if (what == "text") {
    const std::string text = utf8_from_windows1252(element.text ? element.text : "");
    if (element.kind != panel::ElementKind::String) {
      fail(line, which + " text " + w[4].text, "not a string element");
    } else if (text != w[4].text) {
      fail(line, which + " text " + w[4].text, "text " + text);
    }
    return true;
  }
  // value
  std::size_t at = 4;
  double actual = state->value;
  std::string axis;
  if (is_word(w[4], "x") || is_word(w[4], "y") || is_word(w[4], "rotation")) {
    axis = " " + w[4].text;
    if (w[4].text == "y") actual = state->value_y;
    if (w[4].text == "rotation") actual = state->value_rotation;
    ++at;
  }
  double expected = 0;
  double tolerance = 1e-9;
  parse_number(w[at].text, expected);
  if (at + 1 < w.size()) parse_number(w[at + 1].text, tolerance);
  const bool same = std::fabs(actual - expected) <= tolerance ||
                    (std::isnan(actual) && std::isnan(expected));
  if (!same) {
    fail(line, which + axis + " value " + describe_number(expected),
         "value " + describe_number(actual));
  }
  return true;
}

}  // namespace panelhost
