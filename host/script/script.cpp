// Running scenario scripts: each command read by host/script/script_parse.cpp
// carried out on the host, with its trace records and expectations.
#include "host/script/script.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <variant>

#include "core/sim_ids.h"
#include "host/script/trace.h"
#include "host/sim/model/model_settings.h"

namespace panelhost {
// One overload a command kind; each returns kExitPassed to go on, or the
// status that ends the script with a message in `error`.
struct CommandExecutor {
  // The executor is built afresh for one command and holds references, so what must outlast the
  // command (the held press, the event window, the failure flag) is kept in the runner.
  ScriptRunner& runner;
  Host& host;
  int line;
  std::string& error;

  ExitStatus operator()(const ModuleCommand& c) {
    host.load_module(c.name);
    return kExitPassed;
  }
  ExitStatus operator()(const GaugeCommand& c) {
    host.place(c.name);
    return kExitPassed;
  }
  // A value a script sets stays: the aircraft model no longer drives it.
  ExitStatus operator()(const SetCommand& c) {
    host.sim().set_float(c.token, c.value);
    host.model().hold(c.token);
    // The flight is optional, hence the null check; when there is one it is told as well, so
    // neither source writes over the script's value.
    if (host.flight() != nullptr) host.flight()->hold_token(c.token, true);
    return kExitPassed;
  }
  ExitStatus operator()(const SetiCommand& c) {
    host.sim().set_int32(c.token, c.value);
    host.model().hold(c.token);
    if (host.flight() != nullptr) host.flight()->hold_token(c.token, true);
    return kExitPassed;
  }
  ExitStatus operator()(const CalcCommand& c) {
    // The limit counts different expressions. One that already has an entry can be given a new
    // value even when the table is full; a new one then ends the script.
    if (host.sim().calculator_entry(c.expression) == nullptr &&
        host.sim().calculator_count() >= kMaxCalcExpressions) {
      error = "no more calc expressions: " + std::to_string(kMaxCalcExpressions) +
              " different ones are set already";
      return kExitMalformed;
    }
    host.sim().set_calculator(c.expression, c.value);
    host.model().hold_calculator(c.expression);
    return kExitPassed;
  }
  ExitStatus operator()(const ReleaseCommand& c) {
    // Releasing gives up the hold and writes no value here. Calculator expressions are held by the
    // model alone, so that case has nothing to tell the flight.
    switch (c.what) {
      case ReleaseWhat::Token:
        host.model().release(c.token);
        if (host.flight() != nullptr) host.flight()->hold_token(c.token, false);
        break;
      case ReleaseWhat::Calculator:
        host.model().release_calculator(c.expression);
        break;
      case ReleaseWhat::All:
        host.model().release_all();
        if (host.flight() != nullptr) host.flight()->release_tokens();
        break;
    }
    return kExitPassed;
  }
  ExitStatus operator()(const ModelSettingCommand& c) {
    // The views point into the command's own strings, which outlive this call.
    std::vector<std::string_view> words(c.words.begin(), c.words.end());
    apply_model_setting(host.model(), words);
    return kExitPassed;
  }
  ExitStatus operator()(const TickCommand& c) {
    host.tick(c.count);
    return kExitPassed;
  }
  ExitStatus operator()(const ClickCommand& c) {
    // The name is looked up when the line runs, so the gauge must have been placed by then. On
    // failure find_gauge has already filled in the message.
    PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
    if (gauge == nullptr) return kExitMalformed;
    host.click(*gauge, c.x, c.y);
    return kExitPassed;
  }
  ExitStatus operator()(const DragCommand& c) {
    PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
    if (gauge == nullptr) return kExitMalformed;
    host.drag(*gauge, c.x1, c.y1, c.x2, c.y2, c.steps);
    return kExitPassed;
  }
  ExitStatus operator()(const HoldCommand& c) {
    PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
    if (gauge == nullptr) return kExitMalformed;
    host.hold(*gauge, c.x, c.y, c.repeats);
    return kExitPassed;
  }
  ExitStatus operator()(const WheelCommand& c) {
    PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
    if (gauge == nullptr) return kExitMalformed;
    host.wheel(*gauge, c.x, c.y, c.up);
    return kExitPassed;
  }
  ExitStatus operator()(const PressCommand& c) {
    PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
    if (gauge == nullptr) return kExitMalformed;
    // The result is kept in the runner because the move lines that follow are separate commands; a
    // new press replaces the earlier one.
    runner.held_ = press_area(host, *gauge, c.x, c.y);
    return kExitPassed;
  }
  ExitStatus operator()(const MoveCommand& c) {
    PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
    if (gauge == nullptr) return kExitMalformed;
    // A move with nothing held, or on a gauge other than the pressed one, does nothing and still
    // passes; only an unknown gauge stops the script.
    if (runner.held_ && runner.held_->gauge == gauge) move_held(host, *runner.held_, c.x, c.y);
    return kExitPassed;
  }
  ExitStatus operator()(const UnloadCommand&) {
    // The held press refers to a placed gauge, so it is dropped before the host unloads.
    runner.held_.reset();
    host.unload();
    return kExitPassed;
  }
  ExitStatus operator()(const ModelCommand& c) {
    host.set_model_enabled(c.on);
    return kExitPassed;
  }
  ExitStatus operator()(const PrintCommand& c) {
    switch (c.what) {
      case PrintWhat::Token:
        runner.trace_.write(token_record(host, c.token, c.named ? sim::token_name(c.token) : ""));
        break;
      case PrintWhat::Sound:
        for (const Json& record : sound_buffer_records(host)) runner.trace_.write(record);
        break;
      case PrintWhat::Gauge: {
        PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
        if (gauge == nullptr) return kExitMalformed;
        runner.trace_.write(gauge_record(host, *gauge));
        break;
      }
    }
    return kExitPassed;
  }
  ExitStatus operator()(const RenderCommand& c) {
    std::filesystem::path file(c.file);
    // With picture directory "out", "a.png" goes to "out/a.png". An absolute path is used as it
    // stands, and so is a relative one when no directory is set.
    if (file.is_relative() && !runner.picture_dir_.empty()) {
      file = std::filesystem::path(runner.picture_dir_) / file;
    }
    if (runner.pictures_ == nullptr) {
      error = "this panelhost draws no pictures";
      return kExitPictureNotWritten;
    }
    bool written = false;
    // An empty gauge name asks for the whole panel. An unknown gauge counts as a malformed script,
    // not as a picture that could not be written.
    if (!c.gauge.empty()) {
      PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
      if (gauge == nullptr) return kExitMalformed;
      written = runner.pictures_->write_gauge(*gauge, file.string());
    } else {
      written = runner.pictures_->write_panel(host, file.string());
    }
    if (written) return kExitPassed;
    error = "cannot write the picture " + file.string();
    return kExitPictureNotWritten;
  }
  ExitStatus operator()(const ExpectCommand& c);
  ExitStatus operator()(const FlyCommand& c);

  // Records the failure and returns to the caller, which goes on; the script's final status shows
  // it later.
  void fail(const ExpectCommand& c, const std::string& actual) {
    runner.fail(line, c.description, actual);
  }
  std::string keys_seen() const;
  std::string sounds_seen() const;
  ExitStatus expect_element(const ExpectCommand& c);
};

std::string CommandExecutor::keys_seen() const {
  const auto& keys = host.sim().keys();
  std::string seen;
  // The window is a half-open range of positions in the host's key log, set by execute. Keys 100
  // with value 1 and 101 with value 0 read "keys 100 1, 101 0".
  for (std::size_t i = runner.window_.keys_begin; i < runner.window_.keys_end; ++i) {
    if (!seen.empty()) seen += ", ";
    seen += std::to_string(keys[i].event) + " " + std::to_string(keys[i].value);
  }
  return seen.empty() ? std::string("no key") : "keys " + seen;
}

std::string CommandExecutor::sounds_seen() const {
  const auto& sounds = host.sounds();
  std::string seen;
  for (std::size_t i = runner.window_.sounds_begin; i < runner.window_.sounds_end; ++i) {
    if (!seen.empty()) seen += ", ";
    seen += sounds[i].name;
  }
  return seen.empty() ? std::string("no sound") : "sounds " + seen;
}

// A failed expectation still returns kExitPassed, so the later lines run and one run can report
// several failures. The events judged are those in the window left by the last completed command
// marked as running module code, not the whole log.
ExitStatus CommandExecutor::operator()(const ExpectCommand& c) {
  const ScriptRunner::EventWindow& window = runner.window_;
  switch (c.kind) {
    case ExpectKind::Key: {
      const auto& keys = host.sim().keys();
      bool seen = false;
      for (std::size_t i = window.keys_begin; i < window.keys_end; ++i) {
        // Event and value must match in the same entry. Its place in the window does not matter,
        // and other keys beside it are allowed.
        seen = seen || (keys[i].event == c.event && keys[i].value == c.value);
      }
      if (!seen) fail(c, keys_seen());
      return kExitPassed;
    }
    case ExpectKind::NoKey:
      // An empty window has equal ends, so the log itself need not be read.
      if (window.keys_end != window.keys_begin) fail(c, keys_seen());
      return kExitPassed;
    case ExpectKind::NoSound:
      if (window.sounds_end != window.sounds_begin) fail(c, sounds_seen());
      return kExitPassed;
    case ExpectKind::Sound: {
      const auto& sounds = host.sounds();
      bool seen = false;
      for (std::size_t i = window.sounds_begin; i < window.sounds_end; ++i) {
        seen = seen || sounds[i].name == c.text;
      }
      if (!seen) fail(c, sounds_seen());
      return kExitPassed;
    }
    case ExpectKind::Tooltip: {
      PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
      if (gauge == nullptr) return kExitMalformed;
      // Scripts are UTF-8; the gauges' texts are Windows-1252.
      const std::vector<std::string> texts = host.tooltips(*gauge);
      bool seen = false;
      std::string all;
      for (const std::string& raw : texts) {
        const std::string text = utf8_from_windows1252(raw);
        // One exact match among the texts is enough. All of them are gathered as well, joined like
        // "A | B", for the failure message.
        seen = seen || text == c.text;
        all += (all.empty() ? "" : " | ") + text;
      }
      if (!seen) fail(c, texts.empty() ? "no tooltip" : all);
      return kExitPassed;
    }
    case ExpectKind::Hidden:
    case ExpectKind::Shown:
    case ExpectKind::Value:
    case ExpectKind::Text:
      return expect_element(c);
  }
  return kExitPassed;
}

ExitStatus CommandExecutor::operator()(const FlyCommand& c) {
  // Start and Stop come first because they work without a flight; everything after them needs one.
  if (c.what == FlyWhat::Start) {
    // Starting twice keeps the flight that is already running, with its state.
    if (host.flight() != nullptr) return kExitPassed;
    std::string why;
    // A start that fails leaves the host without a flight, and that is what the next test looks
    // at; the reason comes back in `why`.
    host.set_flight(start_flight(why));
    if (host.flight() != nullptr) return kExitPassed;
    error = why;
    return kExitNoFlight;
  }
  if (c.what == FlyWhat::Stop) {
    host.set_flight(nullptr);
    return kExitPassed;
  }
  FlightDynamics* flight = host.flight();
  if (flight == nullptr) {
    error = "fly needs the flight: `flight on` first";
    return kExitMalformed;
  }
  switch (c.what) {
    case FlyWhat::Hold:
      flight->hold_attitude(c.a, c.b);
      break;
    case FlyWhat::Off:
      flight->release_attitude();
      flight->set_controls(0, 0, 0);
      break;
    case FlyWhat::Controls:
      flight->set_controls(c.a, c.b, c.c);
      break;
    case FlyWhat::Until: {
      // The comparison is strict, so a value equal to the bound has not reached it, and a NaN
      // never does.
      const auto reached = [&] {
        const double v = flight->quantity(c.quantity);
        return c.above ? v > c.a : v < c.a;
      };
      // The limit is c.b times 18, with the fraction dropped: 2.5 gives 45 ticks, and 0.03 gives
      // 0, which tests the condition without ticking.
      const uint64_t limit = static_cast<uint64_t>(c.b * 18);
      uint64_t ticks = 0;
      // The condition is tested before each tick, so one that already holds costs no ticks. The
      // loop also ends at the limit or when the flight stops.
      while (!reached() && ticks < limit && flight->flying()) {
        host.tick();
        ++ticks;
      }
      // The loop has three ways out, so the condition is tested again to tell success from the
      // other two.
      if (!reached()) {
        runner.fail(line, "fly " + c.description, describe_number(flight->quantity(c.quantity)));
      }
      break;
    }
    case FlyWhat::Expect: {
      const double v = flight->quantity(c.quantity);
      // Both bounds are included. Written as a negation so that a NaN, which fails both
      // comparisons, counts as a failure.
      if (!(v >= c.a && v <= c.b)) runner.fail(line, "fly " + c.description, describe_number(v));
      break;
    }
    case FlyWhat::Print: {
      Json record = {{"tick", host.ticks()}, {"type", "flight"}};
      for (const FlightQuantityName& entry : kFlightQuantities) {
        record[std::string(entry.name)] = json_number(flight->quantity(entry.quantity));
      }
      runner.trace_.write(record);
      break;
    }
    // Both returned above; they are named here so that the switch covers them.
    case FlyWhat::Start:
    case FlyWhat::Stop:
      break;
  }
  // Checked after every command that uses the flight. A flight lost during `until` can therefore
  // leave a fail record and also end the script here.
  if (!flight->flying()) {
    error = "the flight stopped";
    return kExitMalformed;
  }
  return kExitPassed;
}

// The expectations that name an element of a gauge.
ExitStatus CommandExecutor::expect_element(const ExpectCommand& c) {
  PlacedGauge* gauge = runner.find_gauge(c.gauge, error);
  if (gauge == nullptr) return kExitMalformed;
  const ElementState* state = gauge->element(c.index);
  // A missing element is a failed expectation and the script goes on, while a missing gauge above
  // ends it.
  if (state == nullptr) {
    runner.fail(line, c.missing_element, "no such element");
    return kExitPassed;
  }
  const panel::Element& element = *state->element;
  if (c.kind == ExpectKind::Hidden || c.kind == ExpectKind::Shown) {
    const bool hidden = (element.draw_flags & panel::kDrawHidden) != 0;
    if (hidden != (c.kind == ExpectKind::Hidden)) fail(c, hidden ? "hidden" : "shown");
    return kExitPassed;
  }
  if (c.kind == ExpectKind::Text) {
    // An element without a text is compared as an empty one. The kind is tested first below, so an
    // empty expected text does not match an element that is no string.
    const std::string text = utf8_from_windows1252(element.text ? element.text : "");
    if (element.kind != panel::ElementKind::String) {
      fail(c, "not a string element");
    } else if (text != c.text) {
      fail(c, "text " + text);
    }
    return kExitPassed;
  }
  double actual = state->value;
  if (c.axis == ValueAxis::Y) actual = state->value_y;
  if (c.axis == ValueAxis::Rotation) actual = state->value_rotation;
  // The tolerance is inclusive: with 10 expected and 0.5 allowed, 10.5 passes and 10.6 fails. A
  // NaN fails that comparison, so the second test lets an expected NaN match an actual one.
  const bool same = std::fabs(actual - c.expected) <= c.tolerance ||
                    (std::isnan(actual) && std::isnan(c.expected));
  if (!same) fail(c, "value " + describe_number(actual));
  return kExitPassed;
}

// The host and the error stream are kept as references and must outlive the runner.
ScriptRunner::ScriptRunner(Host& host, std::ostream& trace, std::ostream& errors)
    : host_(host), trace_(host, trace), errors_(errors) {}

ExitStatus ScriptRunner::run(std::istream& script) {
  std::vector<ScriptCommand> commands;
  std::string error;
  // The whole script is parsed before the first command is carried out, so a parse error leaves
  // the host untouched.
  if (!parse_script(script, commands, error)) {
    errors_ << error << '\n';
    return kExitMalformed;
  }
  return run(commands);
}

ExitStatus ScriptRunner::run(const std::vector<ScriptCommand>& commands) {
  next_ = 0;
  under_way_ = false;
  // The largest time point stands for no deadline, so a run started here goes to its end and does
  // not return kExitRunning.
  return resume(commands, std::chrono::steady_clock::time_point::max());
}

// Runs commands from next_ until the script ends, a command stops it or the deadline passes. After
// kExitRunning, call again with the same commands: next_, under_way_ and done_ say where to go on.
// Deadlines are looked at after some work is done, so even one already past makes progress.
ExitStatus ScriptRunner::resume(const std::vector<ScriptCommand>& commands,
                                std::chrono::steady_clock::time_point deadline) {
  const bool timed = deadline != std::chrono::steady_clock::time_point::max();
  std::string error;
  while (next_ < commands.size()) {
    const ScriptCommand& command = commands[next_];
    // Set up once per command, not once per slice. A command resumed halfway keeps its counters
    // and its log positions from before the first slice, so its window covers all its events.
    if (!under_way_) {
      under_way_ = true;
      keys_before_ = host_.sim().keys().size();
      sounds_before_ = host_.sounds().size();
      done_ = 0;
      hold_gauge_ = nullptr;
      hold_area_.reset();
    }
    const ExitStatus status = execute(command, error, deadline);
    // under_way_ stays true here, which makes the next call continue this command instead of
    // starting it again.
    if (status == kExitRunning) return kExitRunning;
    under_way_ = false;
    if (status != kExitPassed) {
      // Events the failing command had already caused are written to the trace before the script
      // ends.
      trace_.flush_events();
      errors_ << "line " << command.line << ": " << error << '\n';
      return status;
    }
    ++next_;
    // Not looked at after the last command, so a finished script returns its final status and not
    // kExitRunning.
    if (timed && next_ < commands.size() && std::chrono::steady_clock::now() >= deadline) {
      return kExitRunning;
    }
  }
  return failed_ ? kExitExpectFailed : kExitPassed;
}

PlacedGauge* ScriptRunner::find_gauge(const std::string& name, std::string& error) {
  PlacedGauge* gauge = host_.find_gauge(name);
  if (gauge == nullptr) error = "no gauge '" + name + "' is placed";
  return gauge;
}

void ScriptRunner::fail(int line, const std::string& expected, const std::string& actual) {
  failed_ = true;
  trace_.write(fail_record(host_, line, expected, actual));
}

// Whether a slice's deadline has passed. A script run whole (no deadline)
// never looks at the clock, so its ticks cost nothing more.
static bool past(std::chrono::steady_clock::time_point deadline) {
  return deadline != std::chrono::steady_clock::time_point::max() &&
         std::chrono::steady_clock::now() >= deadline;
}

// Ticks are run this many at a time between looks at the clock: one, as a
// tick in flight waits for the flight's frames (about half a millisecond,
// more on a busy machine) and a look costs a few tens of nanoseconds.
constexpr uint64_t kTicksBetweenLooks = 1;

ExitStatus ScriptRunner::tick_slice(const TickCommand& command,
                                    std::chrono::steady_clock::time_point deadline) {
  // done_ survives between slices: a tick command of 100 stopped after 40 goes on with the 60
  // left.
  while (done_ < command.count) {
    const uint64_t n = std::min<uint64_t>(command.count - done_, kTicksBetweenLooks);
    host_.tick(n);
    done_ += n;
    // The count is tested first, so a command whose last tick ends past the deadline is reported
    // as finished.
    if (done_ < command.count && past(deadline)) {
      return kExitRunning;
    }
  }
  return kExitPassed;
}

// As Host::hold: the press call where an area takes a press or repeats,
// then a tick and a repeat call for every repeat.
ExitStatus ScriptRunner::hold_slice(const HoldCommand& c, std::string& error,
                                    std::chrono::steady_clock::time_point deadline) {
  // A null gauge marks the first slice. Later slices skip this block, so the press call is not
  // made a second time.
  if (hold_gauge_ == nullptr) {
    hold_gauge_ = find_gauge(c.gauge, error);
    if (hold_gauge_ == nullptr) return kExitMalformed;
    PlacedGauge& gauge = *hold_gauge_;
    const MouseNode* node =
        gauge.mouse_active
            ? gauge.mouse.hit(c.x, c.y, panel::kMouseLeftSingle | panel::kMouseDownRepeat)
            : nullptr;
    if (node != nullptr) {
      // The area and its flags are kept for the whole hold, so the repeats go to the area that was
      // pressed without another hit test.
      hold_area_ = *node;
      hold_flags_ = hold_area_->rect->mouse_flags;
      if (hold_flags_ & panel::kMouseLeftSingle) {
        host_.call_area(gauge, *hold_area_, c.x, c.y, panel::kMouseLeftSingle);
      }
    }
  }
  PlacedGauge& gauge = *hold_gauge_;
  // A negative count becomes 0; cast directly to unsigned it would turn into an enormous number of
  // repeats.
  const uint64_t repeats = static_cast<uint64_t>(std::max(c.repeats, 0));
  while (done_ < repeats) {
    host_.tick();
    // The tick above runs even where no area was hit, so a hold takes the same number of ticks
    // anywhere. mouse_active is read again after each tick, so the calls pause while it is off.
    if (hold_area_ && gauge.mouse_active && (hold_flags_ & panel::kMouseDownRepeat)) {
      host_.call_area(gauge, *hold_area_, c.x, c.y, panel::kMouseDownRepeat);
    }
    ++done_;
    if (done_ % kTicksBetweenLooks == 0 && done_ < repeats && past(deadline)) {
      return kExitRunning;
    }
  }
  return kExitPassed;
}

ExitStatus ScriptRunner::execute(const ScriptCommand& command, std::string& error,
                                 std::chrono::steady_clock::time_point deadline) {
  ExitStatus status = kExitPassed;
  try {
    // Ticks and holds can be long, so they go to functions that can stop at the deadline and be
    // resumed. The other commands run in one piece; std::visit still needs an overload for every
    // kind, these two included.
    if (const auto* tick = std::get_if<TickCommand>(&command.body)) {
      status = tick_slice(*tick, deadline);
    } else if (const auto* hold = std::get_if<HoldCommand>(&command.body)) {
      status = hold_slice(*hold, error, deadline);
    } else {
      status = std::visit(CommandExecutor{*this, host_, command.line, error}, command.body);
    }
  } catch (const HostError& e) {
    error = e.what();
    // A HostError ends the script like a malformed line, with the host's message. The window is
    // left as it was.
    return kExitMalformed;
  }
  // The window moves when the command is complete, not at the end of a slice. With 10 keys logged
  // before, 20 after and 14 the oldest still kept, it runs from 14 up to but not including 20.
  if (status == kExitPassed && command.runs_module_code) {
    // A command that made more than the logs keep is judged on the newest.
    window_ = {std::max(keys_before_, host_.sim().keys().first()), host_.sim().keys().size(),
               std::max(sounds_before_, host_.sounds().first()), host_.sounds().size()};
    trace_.flush_events();
  }
  return status;
}

}  // namespace panelhost
