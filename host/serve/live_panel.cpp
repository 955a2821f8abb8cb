/*
 * Runs a placed panel for its web pages: it places the gauges, runs ticks and scripts, and sends
 * what changed through a PageSink. Host events pass through trace_ into log_ at flush_trace();
 * publish() then sends the new records, the state and the pictures of gauges whose snapshot
 * differs. It first lets rebuild() bring gauges_ into step with the host. While script_ is set,
 * the script's runner does the ticks and the tracing, until end_script() or finish() gives the
 * tracing back to trace_. start() comes before the timer calls, and finish() ends the session.
 */
#include "host/serve/live_panel.h"

#include "host/serve/live_helpers.h"

namespace panelhost::serve {

// The strings are literals, so the pointer stays good; a cursor number with no case here gives
// "default".
const char* css_cursor(int32_t cursor) {
  switch (cursor) {
    case panel::kCursorUpArrow:
      return "n-resize";
    case panel::kCursorDownArrow:
      return "s-resize";
    case panel::kCursorHand:
      return "pointer";
    case panel::kCursorCrosshair:
      return "crosshair";
    default:
      return "default";
  }
}

// Members are built in the order the class declares them: log_stream_ needs log_, trace_ needs
// log_stream_, and layout_ needs bitmaps_. Host, configuration and sink are kept by reference and
// must outlive the panel.
LivePanel::LivePanel(Host& host, const PanelConfig& config, PageSink& sink)
    : host_(host),
      config_(config),
      sink_(sink),
      log_stream_(log_),
      trace_(host, log_stream_),
      layout_(bitmaps_, &config) {
  help_texts_ = read_help_texts(gauge_help_texts_);
}

const std::string* LivePanel::help_text(uint32_t id) const {
  // The search needs help_texts_ in increasing order of id. With ids 3 and 7, asking for 5 stops
  // at 7, which is not equal, and asking for 9 reaches the end; both give null.
  const auto it = std::lower_bound(help_texts_.begin(), help_texts_.end(), id,
                                   [](const auto& entry, uint32_t v) { return entry.first < v; });
  return it != help_texts_.end() && it->first == id ? &it->second : nullptr;
}

// Does nothing after an explicit finish(); otherwise the host is unloaded here and must still
// exist.
LivePanel::~LivePanel() { finish(); }

bool LivePanel::record_to(const std::string& file, std::string& error) {
  // A file already there is emptied, and the descriptor is not passed on to programs the process
  // starts.
  recording_fd_ = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (recording_fd_ < 0) {
    error = "cannot write the recording " + file + ": " + std::strerror(errno);
    return false;
  }
  recording_file_ = file;
  record("# A session at the live panel (panelhost serve); replay it with panelhost script.");
  // A replay has only the file to go by, so a flight already on has to be written down at the
  // start.
  if (host_.flight() != nullptr) record("flight on");
  // record() returns nothing and reports a failed write through this flag, so one test covers the
  // lines above.
  if (recording_failed_) {
    error = "cannot write the recording " + file;
    return false;
  }
  return true;
}

bool LivePanel::start(const std::string& script_text, std::string& error, ScriptDone done) {
  // Placed one by one, the events of each placement traced before the next,
  // as a script's `gauge` lines place them.
  for (std::size_t w = 0; w < config_.windows.size(); ++w) {
    for (const PanelGaugeEntry& entry : config_.windows[w].gauges) {
      const std::string name = entry.module + "!" + entry.gauge;
      try {
        // The window is given by its index in the configuration. When a placement throws, the
        // gauges before it stay placed in the host, and gauges_ is not rebuilt.
        host_.place(name, Placement{.window = static_cast<int>(w),
                                    .x = entry.x,
                                    .y = entry.y,
                                    .width = entry.width,
                                    .height = entry.height});
      } catch (const HostError& e) {
        // Named by its line of the panel file, as `run` and `render` name it.
        error = (config_.file.empty() ? "line " : config_.file + ":") + std::to_string(entry.line) +
                ": " + e.what();
        return false;
      }
      flush_trace();
      // Written only after place() has succeeded, so a gauge that failed leaves no line.
      record("gauge " + quoted(name));
    }
  }
  // Also marks the layout as changed, so the first publish() sends the full welcome.
  rebuild();
  if (script_text.empty()) return true;
  // Run in slices like a posted script; `done` hears how it ended.
  const std::optional<ApiResponse> refused = begin_script(script_text, std::move(done));
  if (refused) {
    const auto it = refused->body.find("error");
    error = it != refused->body.end() && it->is_string() ? it->get<std::string>()
                                                         : std::string("the script is refused");
    return false;
  }
  return true;
}

void LivePanel::finish() {
  if (finished_) return;
  // Set before the work, so a second call, such as the destructor's, returns at once.
  finished_ = true;
  if (script_) {
    // Stopped where it got to: the lines that ran are recorded, and the
    // command under way as far as it ran.
    const ScriptRunner::Position at = script_->runner->position();
    if (at.command < script_->commands.size()) {
      const ScriptCommand& command = script_->commands[at.command];
      record_script(static_cast<std::size_t>(command.line) - 1);
      if (const auto* tick = std::get_if<TickCommand>(&command.body); tick && at.done > 0) {
        record(at.done == 1 ? "tick" : "tick " + std::to_string(at.done));
      } else if (const auto* hold = std::get_if<HoldCommand>(&command.body); hold && at.begun) {
        record("hold " + quoted(hold->gauge) + " " + std::to_string(hold->x) + " " +
               std::to_string(hold->y) + " " + std::to_string(at.done));
      }
    }
    // Events still waiting in the runner's writer would be lost with it.
    script_->runner->trace().flush_events();
    // The runner's writer holds the listener slot in a ListenerScope: ending
    // it gives the slot back to the panel's writer.
    script_.reset();
    // The runner's writer has already logged what the script did. The panel's writer catches up
    // with its output thrown away, so that nothing is logged twice.
    log_stream_.set_discard(true);
    flush_trace();
    log_stream_.set_discard(false);
  }
  // The order matters from here: the release and the pending ticks still write to the recording,
  // the unloading raises events that the flush after it logs, and the recording is closed last.
  release();
  record_pending_ticks();
  host_.unload();
  flush_trace();
  close_recording();
}

// ---- Ticks and pictures --------------------------------------------------------

void LivePanel::on_timer() {
  const auto start = std::chrono::steady_clock::now();
  // A posted script runs the ticks while it lasts.
  if (!paused_ && !script_) run_tick();
  // Runs on a paused panel too, so changes made without a tick still go out.
  publish();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  // A ring of the last 256 calls: call 256, counting from 0, lands in slot 0 again and replaces
  // the oldest time.
  timer_us_[timer_calls_++ % timer_us_.size()] = static_cast<uint32_t>(us.count());
}

void LivePanel::run_tick() {
  host_.tick();
  if (held_ && held_->area.repeats) {
    // A held button takes its repeat call after every tick, as `hold` does;
    // those ticks are the hold's.
    ++held_->ticks;
    repeat_held(host_, held_->area, held_->x, held_->y);
  } else {
    ++pending_ticks_;
  }
  flush_trace();
}

void LivePanel::flush_trace() { trace_.flush_events(); }

// Compares addresses place by place, so it relies on the layout giving its slots in the host's
// order; in another order every publish() would rebuild.
bool LivePanel::gauges_changed() const {
  if (gauges_.size() != host_.gauges().size()) return true;
  for (std::size_t i = 0; i < gauges_.size(); ++i) {
    if (gauges_[i].gauge != host_.gauges()[i].get()) return true;
  }
  return false;
}

void LivePanel::rebuild() {
  layout_.lay_out_for(host_);
  gauges_.clear();
  for (const PanelRenderer::Slot& slot : layout_.slots()) {
    // Finds the host's own pointer for the slot's gauge. The gauge is dereferenced below, so each
    // slot must name one that the host still has.
    PlacedGauge* gauge = nullptr;
    for (const auto& owned : host_.gauges()) {
      if (owned.get() == slot.gauge) gauge = owned.get();
    }
    // The painter gets the size on the panel, rounded to whole pixels (99.5 becomes 100), and then
    // the gauge's own size. With no picture and `dirty` set, the gauge is painted at the next
    // chance.
    LiveGauge live{
        .gauge = gauge,
        .painter = std::make_unique<GaugePainter>(static_cast<int>(std::lround(slot.width)),
                                                  static_cast<int>(std::lround(slot.height)),
                                                  gauge->size.width, gauge->size.height),
        .elements = {},
        .dirty = true,
        .picture = nullptr};
    gauges_.push_back(std::move(live));
  }
  // Both may point at gauges the host no longer has, so they are dropped without being used.
  held_.reset();
  touched_ = nullptr;
  layout_changed_ = true;
}

// Compares and updates in one pass: a second call with nothing new returns false. A caller that
// gets true has to paint then, because the change is not reported again.
bool LivePanel::snapshot(LiveGauge& live) {
  bool changed = false;
  const std::vector<ElementState>& states = live.gauge->elements;
  // True on the first call for a gauge with elements. The texts get their room here, so later
  // copies of up to kTextCapacity characters need no allocation.
  if (live.elements.size() != states.size()) {
    live.elements.resize(states.size());
    for (ElementSnapshot& s : live.elements) s.text.reserve(Host::kTextCapacity);
    changed = true;
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    const ElementState& now = states[i];
    const panel::Element& e = *now.element;
    ElementSnapshot& was = live.elements[i];
    // The text may fill its buffer with no closing null, so the search for the end stops at the
    // capacity.
    const std::string_view text = e.text && e.text_capacity
                                      ? std::string_view(e.text, strnlen(e.text, e.text_capacity))
                                      : std::string_view{};
    // Compared bit for bit, so a NaN that stays NaN is no change.
    const bool same = std::memcmp(&was.value, &now.value, sizeof(double)) == 0 &&
                      std::memcmp(&was.value_y, &now.value_y, sizeof(double)) == 0 &&
                      std::memcmp(&was.value_rotation, &now.value_rotation, sizeof(double)) == 0 &&
                      was.draw_flags == e.draw_flags && was.x == e.position.x &&
                      was.y == e.position.y && was.text == text;
    // Comparing bits also takes 0.0 and -0.0 for different, which costs one more painting and
    // nothing else.
    if (same) continue;
    changed = true;
    was.value = now.value;
    was.value_y = now.value_y;
    was.value_rotation = now.value_rotation;
    was.draw_flags = e.draw_flags;
    was.x = e.position.x;
    was.y = e.position.y;
    was.text.assign(text);
  }
  return changed;
}

std::shared_ptr<const std::string> LivePanel::picture_message(LiveGauge& live) {
  const Image& picture = live.painter->paint(*live.gauge, bitmaps_, RenderOptions{.night = night_});
  // The buffer is shared by all gauges and keeps its memory between pictures; the message returned
  // is a copy.
  png_.clear();
  // Header: the gauge's id and the tick, 32-bit little-endian each.
  const uint32_t id = static_cast<uint32_t>(&live - gauges_.data());
  const uint32_t tick = static_cast<uint32_t>(host_.ticks());
  for (uint32_t word : {id, tick}) {
    // Lowest byte first: tick 300, 0x12C, goes out as 2C 01 00 00. The two words make 8 bytes, and
    // the picture follows them.
    for (int b = 0; b < 4; ++b) png_.push_back(static_cast<uint8_t>(word >> (8 * b)));
  }
  if (!encode_png(picture, png_, png_row_)) return nullptr;
  return std::make_shared<const std::string>(png_.begin(), png_.end());
}

void LivePanel::publish() {
  // Must come first, since everything below reads gauges_ and their pointers into the host.
  if (gauges_changed()) rebuild();
  if (layout_changed_) {
    layout_changed_ = false;
    for (auto& message : welcome()) {
      if (message->front() == '{')
        sink_.send_text(message);
      else
        sink_.send_binary(message);
    }
    // published_seq_ and state_changed_ are left as they are, so waiting records and state go out
    // at the next call.
    return;
  }
  // With 40 published and 43 the last, records 41 to 43 are sent if the log still keeps them.
  if (log_.last_seq() > published_seq_) {
    const auto message = std::make_shared<const std::string>(
        "{\"type\":\"trace\",\"records\":" + records_json(log_.since(published_seq_)) + "}");
    published_seq_ = log_.last_seq();
    bytes_published_ += message->size();
    sink_.send_text(message);
  }
  // The tick counter and the timelines move with every tick, and a window
  // opens or closes as soon as its toggle arrives.
  if (host_.ticks() != published_tick_ || host_.window_changes() != window_changes_) {
    state_changed_ = true;
  }
  if (state_changed_) {
    state_changed_ = false;
    // Noted together with the state being sent, so the next call compares against what the pages
    // were really told. The first comparison differs because published_tick_ starts with all bits
    // set.
    published_tick_ = host_.ticks();
    window_changes_ = host_.window_changes();
    auto message = std::make_shared<const std::string>(state().dump());
    bytes_published_ += message->size();
    sink_.send_text(message);
  }
  // The gauge in the pilot's hand first: its picture is the one awaited.
  auto send_picture = [&](LiveGauge& live) {
    // Called before `dirty` is looked at, so the snapshot is brought up to date even when the
    // gauge would be painted anyway.
    const bool changed = snapshot(live);
    if (!changed && !live.dirty) return;
    live.dirty = false;
    live.picture = picture_message(live);
    if (live.picture == nullptr) return;
    bytes_published_ += live.picture->size();
    sink_.send_binary(live.picture);
  };
  LiveGauge* first = nullptr;
  for (LiveGauge& live : gauges_) {
    if (live.gauge == touched_) first = &live;
  }
  if (first) send_picture(*first);
  for (LiveGauge& live : gauges_) {
    // The gauge sent above is passed over, so it is not compared a second time.
    if (&live != first) send_picture(live);
  }
}

std::vector<std::shared_ptr<const std::string>> LivePanel::welcome() {
  std::vector<std::shared_ptr<const std::string>> messages;
  Json hello = {
      {"type", "hello"},
      {"layout", layout()},
      {"state", state()},
      {"trace", log_.last_seq()},
      {"names",
       {{"tokens", name_table(std::begin(sim::kTokenNames), std::end(sim::kTokenNames))},
        {"keys", name_table(std::begin(sim::kKeyEventNames), std::end(sim::kKeyEventNames))}}}};
  // Bytes that are not valid UTF-8 are replaced; by default dump() would throw on them.
  messages.push_back(std::make_shared<const std::string>(
      hello.dump(-1, ' ', false, Json::error_handler_t::replace)));
  for (LiveGauge& live : gauges_) {
    // A page that connects gets the last picture made, without a new painting. If the gauge has
    // changed since, the next publish() sees the difference and sends a fresh one.
    if (live.picture == nullptr || live.dirty) {
      // Taken with the painting, so the next publish() does not find the same change and send the
      // picture again.
      snapshot(live);
      live.dirty = false;
      live.picture = picture_message(live);
    }
    if (live.picture) messages.push_back(live.picture);
  }
  return messages;
}

Json LivePanel::layout() const {
  Json windows = Json::array();
  for (const PanelRenderer::Frame& f : layout_.frames()) {
    Json window = {{"title", utf8_from_windows1252(f.title)},
                   {"x", f.x},
                   {"y", f.y},
                   {"width", f.width},
                   {"height", f.height},
                   {"ident", f.ident}};
    if (!f.background.empty()) {
      // The window is not yet in the array, so windows.size() is its own index: the first window
      // gets "/window/0.png".
      window["background"] = {{"x", f.background_x},
                              {"y", f.background_y},
                              {"width", f.background.width()},
                              {"height", f.background.height()},
                              {"url", "/window/" + std::to_string(windows.size()) + ".png"}};
    }
    windows.push_back(std::move(window));
  }
  Json gauges = Json::array();
  const auto& slots = layout_.slots();
  // rebuild() makes one LiveGauge for each slot, so index i means the same gauge in both lists,
  // and it is the id that picture headers and messages use.
  for (std::size_t i = 0; i < gauges_.size() && i < slots.size(); ++i) {
    const PlacedGauge& g = *gauges_[i].gauge;
    gauges.push_back({{"id", i},
                      {"window", slots[i].frame},
                      {"name", g.name},
                      {"module", g.module->name()},
                      {"x", slots[i].x},
                      {"y", slots[i].y},
                      {"width", gauges_[i].painter ? std::lround(slots[i].width) : 0},
                      {"height", std::lround(slots[i].height)},
                      {"bitmap_width", g.size.width},
                      {"bitmap_height", g.size.height}});
  }
  return {{"width", layout_.width()},
          {"height", layout_.height()},
          {"windows", windows},
          {"gauges", gauges}};
}

Json LivePanel::state() const {
  // The windows the host holds closed, by their place in the layout.
  Json closed = Json::array();
  const auto& frames = layout_.frames();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // A window without an identifier cannot be toggled and is not asked about. With only the third
    // of three windows closed the list is [2].
    if (frames[i].ident >= 0 && host_.window_closed(frames[i].ident)) closed.push_back(i);
  }
  return {{"type", "state"},
          {"paused", paused_},
          {"speed", speed_},
          {"night", night_},
          {"tick", host_.ticks()},
          {"held", held_.has_value()},
          {"closed", std::move(closed)}};
}

// ---- Scripts ---------------------------------------------------------------------------

ApiResponse LivePanel::post_script(const ApiRequest& request) {
  if (request.body.size() > kMaxScript) return fail(413, "script too long");
  // An empty ScriptDone stands in when no HTTP request came along; end_script() tests for it
  // before calling.
  std::optional<ApiResponse> refused =
      begin_script(request.body, request.http != nullptr ? request.http->done : ScriptDone{});
  if (refused) return *std::move(refused);
  ApiResponse r;
  r.then = ApiResponse::Then::Later;
  return r;
}

// Empty when the script has started. On a refusal `done` is dropped uncalled, so the caller has to
// pass the answer on itself.
std::optional<ApiResponse> LivePanel::begin_script(std::string_view text, ScriptDone done) {
  auto refused = [](int http, std::string message) {
    return ApiResponse{
        http,
        Json{{"status", kExitMalformed}, {"error", std::move(message)}, {"trace", Json::array()}}};
  };
  if (script_) return refused(409, kScriptRunningMessage);
  auto posted = std::make_unique<PostedScript>();
  {
    std::string problem;
    std::istringstream in{std::string(text)};
    if (!parse_script(in, posted->commands, problem)) return refused(400, problem);
  }
  // A repeating area and a script would both claim the ticks. Parsing comes first, so a malformed
  // script is answered 400 even while a button is held.
  if (held_ && held_->area.repeats) {
    return refused(409, "a button is held down on the panel; release it first");
  }
  {
    std::istringstream in{std::string(text)};
    // The text is kept beside the parsed commands so that the recording can repeat it line for
    // line, lines without a command included.
    for (std::string line; std::getline(in, line);) posted->lines.push_back(line);
  }
  // The runner keeps using posted->errors. PostedScript stays at one address when its pointer is
  // moved, and `errors` is declared before `runner`, so it is destroyed after it.
  posted->runner = std::make_unique<ScriptRunner>(host_, log_stream_, posted->errors);
  posted->done = std::move(done);
  // The new runner's trace starts where the panel's has got to.
  log_stream_.set_discard(true);
  posted->runner->trace().flush_events();
  log_stream_.set_discard(false);
  // The ticks before the script belong ahead of its lines in the recording.
  record_pending_ticks();
  posted->before = log_.last_seq();
  // Set last, when nothing can be refused any more: from here on_timer() leaves the ticks to the
  // script.
  script_ = std::move(posted);
  return std::nullopt;
}

// Records the script's text up to and with line `through_line` (1 for the
// first), from where the recording of it has got to.
void LivePanel::record_script(std::size_t through_line) {
  PostedScript& posted = *script_;
  const std::size_t end = std::min(through_line, posted.lines.size());
  for (; posted.recorded < end; ++posted.recorded) record(posted.lines[posted.recorded]);
}

void LivePanel::script_slice() {
  if (!script_) return;
  const std::size_t first = script_->runner->position().command;
  const ExitStatus status =
      script_->runner->resume(script_->commands, std::chrono::steady_clock::now() + kScriptSlice);
  // The commands that ended in this slice are recorded with the lines
  // before them; a command that stopped the script ran nothing.
  const std::size_t ended = script_->runner->position().command;
  // A long command may take several slices; nothing is recorded until it ends or the script stops.
  if (ended > first || status != kExitRunning) {
    // After either status the script has run to its end, so the lines after the last command are
    // recorded too.
    const bool all = status == kExitPassed || status == kExitExpectFailed;
    if (all) {
      record_script(script_->lines.size());
    } else if (ended > 0) {
      // `ended` counts finished commands, so with 3 finished the last is commands[2], and its line
      // is the limit.
      record_script(static_cast<std::size_t>(
          script_->commands[std::min(ended, script_->commands.size()) - 1].line));
    }
  }
  if (status == kExitRunning) {
    publish();
    return;
  }
  end_script(status);
}

void LivePanel::end_script(ExitStatus status) {
  // Taken out of script_ first, so that publish() and `done` below already find no script running.
  std::unique_ptr<PostedScript> posted = std::move(script_);
  posted->runner->trace().flush_events();
  log_stream_.set_discard(true);
  // Drops the panel writer's view of what the runner has just logged, as finish() does.
  flush_trace();
  log_stream_.set_discard(false);
  // Ending the runner ends its writer's ListenerScope: the panel's writer
  // listens again, and records are traced as they happen.
  posted->runner.reset();
  // A script may unload the panel or place more gauges: the pages get the
  // new layout, and a held button is let go.
  if (gauges_changed()) rebuild();

  // The text lives in `posted`, not in the runner, so it can still be read here.
  std::string message = posted->errors.str();
  while (!message.empty() && message.back() == '\n') message.pop_back();
  Json result = {{"status", status}, {"trace", records_value(log_.since(posted->before))}};
  if (!message.empty()) result["error"] = message;
  state_changed_ = true;
  // Goes out before the answer, so the pages have the script's last changes by the time its sender
  // hears the result.
  publish();
  // Only a malformed script is an HTTP error; a failed expectation is still 200, with its status
  // in the body.
  if (posted->done) posted->done({status == kExitMalformed ? 400 : 200, std::move(result)});
}

}  // namespace panelhost::serve
