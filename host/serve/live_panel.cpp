#include "host/serve/live_panel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include "core/sim_ids.h"
#include "host/script/script.h"
#include "host/serve/png_encode.h"
#include "host/serve/web_assets.h"

namespace panelhost::serve {
namespace {

// The integer of a JSON number that is whole and fits, for coordinates and
// token values.
template <typename Int>
bool whole(const Json& j, Int& out) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      const uint64_t v = j.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return false;
      out = static_cast<Int>(v);
      return true;
    }
    const int64_t v = j.get<int64_t>();
    if (v < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
        (v > 0 &&
         static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<Int>::max()))) {
      return false;
    }
    out = static_cast<Int>(v);
    return true;
  }
  return false;
}

template <typename Int>
bool parse_whole(std::string_view text, Int& out) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

// A number as a script writes it, read back to the same double.
std::string script_number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query parameter's value, percent-decoded ('+' is a blank).
std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) != key) continue;
    const std::string_view raw =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '+') {
        value += ' ';
      } else if (raw[i] == '%' && i + 2 < raw.size() + 0 && hex_digit(raw[i + 1]) >= 0 &&
                 hex_digit(raw[i + 2]) >= 0) {
        value += static_cast<char>(hex_digit(raw[i + 1]) * 16 + hex_digit(raw[i + 2]));
        i += 2;
      } else {
        value += raw[i];
      }
    }
    return value;
  }
  return std::nullopt;
}

constexpr const char* kScriptRunningMessage = "a script is running; try again when it has finished";

// Records as the page and the API give them: each with its sequence number.
std::string records_json(const std::vector<const TraceEntry*>& entries) {
  std::string out = "[";
  for (const TraceEntry* e : entries) {
    if (out.size() > 1) out += ',';
    out += "{\"seq\":" + std::to_string(e->seq);
    if (e->line.size() > 2)
      out += "," + e->line.substr(1);
    else
      out += "}";
  }
  out += "]";
  return out;
}

Json records_value(const std::vector<const TraceEntry*>& entries) {
  return Json::parse(records_json(entries), nullptr, false);
}

// The help texts of the mouse areas, from the page's table (help_texts.txt:
// a hexadecimal id, a tab, the text; or "gauge:NAME", a tab, the text of
// that gauge's clickable areas that carry no id; # starts a comment).
std::vector<std::pair<uint32_t, std::string>> read_help_texts(
    std::vector<std::pair<std::string, std::string>>& by_gauge) {
  std::vector<std::pair<uint32_t, std::string>> texts;
  const WebAsset* table = find_web_asset("/help_texts.txt");
  if (table == nullptr) return texts;
  std::istringstream in{std::string(table->body)};
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.starts_with("gauge:")) {
      by_gauge.emplace_back(line.substr(6, tab - 6), line.substr(tab + 1));
      continue;
    }
    std::string_view id(line.data(), tab);
    if (id.starts_with("0x")) id.remove_prefix(2);
    uint32_t number = 0;
    const auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), number, 16);
    if (ec != std::errc() || ptr != id.data() + id.size()) continue;
    texts.emplace_back(number, line.substr(tab + 1));
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

bool inside_box(const panel::PixelBox& box, int32_t x, int32_t y) {
  return x >= box.x && y >= box.y && int64_t{x} < int64_t{box.x} + box.width &&
         int64_t{y} < int64_t{box.y} + box.height;
}

// The area under (x, y) whose help-text id says most about it: the most
// deeply nested of those that carry one (a lever's own tooltip before the
// quadrant's), the later in the list of two as deep.
const MouseNode* help_area(const PlacedGauge& gauge, int32_t x, int32_t y) {
  const std::vector<MouseNode>& nodes = gauge.mouse.nodes();
  const MouseNode* best = nullptr;
  int best_depth = -1;
  for (const MouseNode& node : nodes) {
    if (node.rect->help_id == 0) continue;
    bool inside = true;
    int depth = 0;
    for (const MouseNode* n = &node; inside; n = &nodes[n->parent], ++depth) {
      inside = inside_box(n->box, x, y);
      if (n->parent < 0) break;
    }
    if (inside && depth >= best_depth) {
      best = &node;
      best_depth = depth;
    }
  }
  return best;
}

// A token by its name from the simulator's table or by its number; only
// tokens the panel knows.
std::optional<uint32_t> known_token(std::string_view text) {
  uint32_t number = 0;
  if (parse_whole(text, number)) {
    if (sim::token_name(number).empty()) return std::nullopt;
    return number;
  }
  return sim::token_number(text);
}

Json name_table(const sim::SimName* begin, const sim::SimName* end) {
  Json table = Json::array();
  for (const sim::SimName* n = begin; n != end; ++n) {
    table.push_back(Json::array({n->number, std::string(n->name)}));
  }
  return table;
}

}  // namespace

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
  const auto it = std::lower_bound(help_texts_.begin(), help_texts_.end(), id,
                                   [](const auto& entry, uint32_t v) { return entry.first < v; });
  return it != help_texts_.end() && it->first == id ? &it->second : nullptr;
}

bool LivePanel::window_picture(std::size_t index, std::vector<uint8_t>& png) {
  const auto& frames = layout_.frames();
  if (index >= frames.size() || frames[index].background.empty()) return false;
  return encode_png(frames[index].background, png, png_row_);
}

LivePanel::~LivePanel() { finish(); }

bool LivePanel::record_to(const std::string& file, std::string& error) {
  recording_fd_ = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (recording_fd_ < 0) {
    error = "cannot write the recording " + file + ": " + std::strerror(errno);
    return false;
  }
  recording_file_ = file;
  record("# A session at the live panel (panelhost serve); replay it with panelhost script.");
  if (host_.flight() != nullptr) record("flight on");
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
      record("gauge " + quoted(name));
    }
  }
  if (!script_text.empty() && done) {
    // Run in slices like a posted script; `done` hears how it ended.
    rebuild();
    const std::optional<ApiResponse> refused = begin_script(script_text, std::move(done));
    if (refused) {
      const auto it = refused->body.find("error");
      error = it != refused->body.end() && it->is_string() ? it->get<std::string>()
                                                           : std::string("the script is refused");
      return false;
    }
    return true;
  }
  if (!script_text.empty()) {
    // Run whole before the server answers anyone.
    std::optional<ApiResponse> refused;
    std::optional<ApiResponse> answer;
    refused = begin_script(script_text, [&answer](ApiResponse r) { answer = std::move(r); });
    while (!refused && !answer) script_slice();
    const ApiResponse& result = refused ? *refused : *answer;
    if (result.body["status"] == kExitMalformed) {
      const auto it = result.body.find("error");
      error = it != result.body.end() && it->is_string() ? it->get<std::string>()
                                                         : std::string("the script stopped");
      return false;
    }
  }
  rebuild();
  return true;
}

void LivePanel::finish() {
  if (finished_) return;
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
    script_->runner->trace().flush_events();
    // The runner's writer holds the listener slot in a ListenerScope: ending
    // it gives the slot back to the panel's writer.
    script_.reset();
    log_stream_.set_discard(true);
    flush_trace();
    log_stream_.set_discard(false);
  }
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
  publish();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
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
    PlacedGauge* gauge = nullptr;
    for (const auto& owned : host_.gauges()) {
      if (owned.get() == slot.gauge) gauge = owned.get();
    }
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
  held_.reset();
  touched_ = nullptr;
  layout_changed_ = true;
}

bool LivePanel::snapshot(LiveGauge& live) {
  bool changed = false;
  const std::vector<ElementState>& states = live.gauge->elements;
  if (live.elements.size() != states.size()) {
    live.elements.resize(states.size());
    for (ElementSnapshot& s : live.elements) s.text.reserve(Host::kTextCapacity);
    changed = true;
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    const ElementState& now = states[i];
    const panel::Element& e = *now.element;
    ElementSnapshot& was = live.elements[i];
    const std::string_view text = e.text && e.text_capacity
                                      ? std::string_view(e.text, strnlen(e.text, e.text_capacity))
                                      : std::string_view{};
    // Compared bit for bit, so a NaN that stays NaN is no change.
    const bool same = std::memcmp(&was.value, &now.value, sizeof(double)) == 0 &&
                      std::memcmp(&was.value_y, &now.value_y, sizeof(double)) == 0 &&
                      std::memcmp(&was.value_rotation, &now.value_rotation, sizeof(double)) == 0 &&
                      was.draw_flags == e.draw_flags && was.x == e.position.x &&
                      was.y == e.position.y && was.text == text;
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
  png_.clear();
  // Header: the gauge's id and the tick, 32-bit little-endian each.
  const uint32_t id = static_cast<uint32_t>(&live - gauges_.data());
  const uint32_t tick = static_cast<uint32_t>(host_.ticks());
  for (uint32_t word : {id, tick}) {
    for (int b = 0; b < 4; ++b) png_.push_back(static_cast<uint8_t>(word >> (8 * b)));
  }
  if (!encode_png(picture, png_, png_row_)) return nullptr;
  return std::make_shared<const std::string>(png_.begin(), png_.end());
}

void LivePanel::publish() {
  if (gauges_changed()) rebuild();
  if (layout_changed_) {
    layout_changed_ = false;
    for (auto& message : welcome()) {
      if (message->front() == '{')
        sink_.send_text(message);
      else
        sink_.send_binary(message);
    }
    return;
  }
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
    published_tick_ = host_.ticks();
    window_changes_ = host_.window_changes();
    auto message = std::make_shared<const std::string>(state().dump());
    bytes_published_ += message->size();
    sink_.send_text(message);
  }
  // The gauge in the pilot's hand first: its picture is the one awaited.
  auto send_picture = [&](LiveGauge& live) {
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
  messages.push_back(std::make_shared<const std::string>(
      hello.dump(-1, ' ', false, Json::error_handler_t::replace)));
  for (LiveGauge& live : gauges_) {
    if (live.picture == nullptr || live.dirty) {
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

// ---- Recording --------------------------------------------------------------------

void LivePanel::record(const std::string& line) {
  if (recording_fd_ < 0 || recording_failed_) return;
  const std::string text = line + '\n';
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(recording_fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int why = n < 0 ? errno : ENOSPC;
      recording_failed_ = true;
      std::cerr << "panelhost serve: cannot write the recording " << recording_file_ << ": "
                << std::strerror(why) << "; it ends before this point\n";
      return;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void LivePanel::close_recording() {
  if (recording_fd_ < 0) return;
  const bool synced = fsync(recording_fd_) == 0 || errno == EINVAL || errno == EROFS;
  const int sync_error = errno;
  const bool closed = close(recording_fd_) == 0;
  recording_fd_ = -1;
  if ((!synced || !closed) && !recording_failed_) {
    recording_failed_ = true;
    std::cerr << "panelhost serve: cannot write the recording " << recording_file_ << ": "
              << std::strerror(synced ? errno : sync_error) << '\n';
  }
}

void LivePanel::record_pending_ticks() {
  if (pending_ticks_ == 0) return;
  record(pending_ticks_ == 1 ? "tick" : "tick " + std::to_string(pending_ticks_));
  pending_ticks_ = 0;
}

std::string LivePanel::reference(const PlacedGauge& gauge) const {
  return quoted(gauge.module->name() + "!" + gauge.name);
}

void LivePanel::release() {
  if (!held_) return;
  if (held_->area.repeats) {
    record("hold " + reference(*held_->area.gauge) + " " + std::to_string(held_->x) + " " +
           std::to_string(held_->y) + " " + std::to_string(held_->ticks));
    flush_trace();
  }
  held_.reset();
  state_changed_ = true;
}

// ---- Messages from the pages ---------------------------------------------------------

Json LivePanel::error(std::string message) const {
  return {{"type", "error"}, {"message", std::move(message)}};
}

LivePanel::LiveGauge* LivePanel::gauge_of(const Json& message, std::string& error) {
  const auto it = message.find("gauge");
  if (it == message.end()) {
    error = "the message names no gauge";
    return nullptr;
  }
  std::size_t id = 0;
  if (whole(*it, id)) {
    if (id < gauges_.size()) return &gauges_[id];
    error = "no gauge " + std::to_string(id) + " is placed";
    return nullptr;
  }
  if (it->is_string()) {
    const PlacedGauge* g = host_.find_gauge(it->get<std::string>());
    for (LiveGauge& live : gauges_) {
      if (live.gauge == g && g != nullptr) return &live;
    }
    error = "no gauge '" + it->get<std::string>() + "' is placed";
    return nullptr;
  }
  error = "gauge must be a name or a number";
  return nullptr;
}

PageReply LivePanel::on_page_message(std::string_view text) {
  PageReply reply;
  if (text.size() > kMaxPageMessage) {
    reply.message = error("message too long: " + std::to_string(text.size()) + " bytes, at most " +
                          std::to_string(kMaxPageMessage));
    return reply;
  }
  const Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object() || !message.contains("type") ||
      !message["type"].is_string()) {
    reply.message = error("not a message: a JSON object with a \"type\" is expected");
    return reply;
  }
  const std::string type = message["type"].get<std::string>();
  auto point = [&](int32_t& x, int32_t& y) {
    return message.contains("x") && message.contains("y") && whole(message["x"], x) &&
           whole(message["y"], y);
  };
  const bool held_by_repeat = held_ && held_->area.repeats;
  std::string problem;
  int32_t x = 0, y = 0;

  if (type == "press" || type == "wheel") {
    LiveGauge* live = gauge_of(message, problem);
    if (live == nullptr) {
      reply.message = error(problem);
      return reply;
    }
    if (!point(x, y)) {
      reply.message = error("x and y must be whole pixels");
      return reply;
    }
    if (held_by_repeat) {
      reply.message = error("a button is held down on the panel; release it first");
      return reply;
    }
    const auto up_field = message.find("up");
    if (type == "wheel" && up_field != message.end() && !up_field->is_boolean()) {
      reply.message = error("up is true or false");
      return reply;
    }
    if (script_) {
      reply.message = error(kScriptRunningMessage);
      return reply;
    }
    record_pending_ticks();
    touched_ = live->gauge;
    if (type == "wheel") {
      const bool up = up_field != message.end() && up_field->get<bool>();
      host_.wheel(*live->gauge, x, y, up);
      record("wheel " + reference(*live->gauge) + " " + std::to_string(x) + " " +
             std::to_string(y) + (up ? " up" : " down"));
    } else {
      held_.reset();
      std::optional<HeldArea> area = press_area(host_, *live->gauge, x, y);
      if (area) {
        held_ = Held{.area = *area, .x = x, .y = y, .ticks = 0, .page = current_page_};
        if (!area->repeats) {
          record("press " + reference(*live->gauge) + " " + std::to_string(x) + " " +
                 std::to_string(y));
        }
      }
      state_changed_ = true;
    }
    flush_trace();
    reply.changed = true;
    return reply;
  }
  if (type == "move") {
    if (!point(x, y)) {
      reply.message = error("x and y must be whole pixels");
      return reply;
    }
    if (held_ && !held_->area.repeats && held_->page == current_page_ && !script_) {
      record_pending_ticks();
      move_held(host_, held_->area, x, y);
      record("move " + reference(*held_->area.gauge) + " " + std::to_string(x) + " " +
             std::to_string(y));
      flush_trace();
      reply.changed = true;
    }
    return reply;
  }
  if (type == "release") {
    if (held_ && held_->page == current_page_) release();
    reply.changed = true;
    return reply;
  }
  if (type == "hover") {
    LiveGauge* live = gauge_of(message, problem);
    if (live == nullptr || !point(x, y)) {
      reply.message = error(live ? "x and y must be whole pixels" : problem);
      return reply;
    }
    PlacedGauge& g = *live->gauge;
    const MouseNode* area = area_at(g, x, y, panel::MouseKind::Child);
    Json hover = {{"type", "hover"},
                  {"gauge", live - gauges_.data()},
                  {"cursor", css_cursor(area ? area->rect->cursor : panel::kCursorNone)},
                  {"tooltip", nullptr}};
    const MouseNode* tip = area_at(g, x, y, panel::MouseKind::Tooltip);
    if (tip) {
      // Host::tooltips formats the formatted tooltips in list order.
      std::size_t k = 0;
      for (const MouseNode& node : g.mouse.nodes()) {
        if (&node == tip) break;
        if (node.rect->kind == panel::MouseKind::Tooltip &&
            node.rect->event_id == panel::kTooltipFormatted) {
          ++k;
        }
      }
      if (tip->rect->event_id == panel::kTooltipFormatted) {
        const std::vector<std::string> texts = host_.tooltips(g);
        if (k < texts.size()) hover["tooltip"] = utf8_from_windows1252(texts[k]);
      }
    }
    if (hover["tooltip"].is_null()) {
      if (const MouseNode* node = help_area(g, x, y)) {
        const std::string* text = help_text(node->rect->help_id);
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "help text 0x%X", node->rect->help_id);
        hover["tooltip"] = text ? *text : std::string(fallback);
      } else if (area != nullptr) {
        // A clickable area the gauge gives no text: the gauge's line.
        for (const auto& [name, text] : gauge_help_texts_) {
          if (name == g.name) hover["tooltip"] = text;
        }
      }
    }
    reply.message = std::move(hover);
    return reply;
  }
  if (type == "token") {
    std::string token = "none";
    if (message.contains("token")) {
      token = message["token"].is_string() ? message["token"].get<std::string>()
                                           : message["token"].dump();
    }
    // Only the characters names have; anything else is answered as no token.
    if (!std::all_of(token.begin(), token.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        })) {
      token = "none";
    }
    const std::string path = "/api/token/" + token;
    ApiRequest request;
    request.post = true;
    request.path = path;
    request.message = &message;
    ApiResponse r = this->token(request);
    if (r.status != 200)
      reply.message = error(r.body.value("error", "cannot set the token"));
    else
      reply.message = r.body;
    reply.changed = true;
    return reply;
  }
  if (type == "window") {
    // Opens or closes a window as its toggle event would.
    std::size_t index = 0;
    const auto& frames = layout_.frames();
    if (!message.contains("window") || !whole(message["window"], index) || index >= frames.size() ||
        frames[index].ident < 0) {
      reply.message = error("window names a window of the layout that has an identifier");
      return reply;
    }
    host_.toggle_window(frames[index].ident);
    reply.changed = true;
    return reply;
  }
  if (type == "control") {
    ApiRequest request;
    request.post = true;
    request.path = "/api/control";
    request.message = &message;
    ApiResponse r = control(request);
    if (r.status != 200) reply.message = error(r.body.value("error", "bad control"));
    reply.changed = true;
    return reply;
  }
  if (type == "fly") return fly(message);
  reply.message = error("unknown message type '" + type + "'");
  return reply;
}

void LivePanel::on_page_closed(const void* page) {
  if (held_ && held_->page == page) {
    release();
    publish();
  }
}

// ---- Scripts ---------------------------------------------------------------------------

std::optional<ApiResponse> LivePanel::post_script(std::string_view text, ScriptDone done) {
  if (text.size() > kMaxScript) return ApiResponse{413, Json{{"error", "script too long"}}};
  return begin_script(text, std::move(done));
}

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
  if (held_ && held_->area.repeats) {
    return refused(400, "a button is held down on the panel; release it first");
  }
  {
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) posted->lines.push_back(line);
  }
  posted->runner = std::make_unique<ScriptRunner>(host_, log_stream_, posted->errors);
  posted->done = std::move(done);
  // The new runner's trace starts where the panel's has got to.
  log_stream_.set_discard(true);
  posted->runner->trace().flush_events();
  log_stream_.set_discard(false);
  record_pending_ticks();
  posted->before = log_.last_seq();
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
  if (ended > first || status != kExitRunning) {
    const bool all = status == kExitPassed || status == kExitExpectFailed;
    if (all) {
      record_script(script_->lines.size());
    } else if (ended > 0) {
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
  std::unique_ptr<PostedScript> posted = std::move(script_);
  posted->runner->trace().flush_events();
  log_stream_.set_discard(true);
  flush_trace();
  log_stream_.set_discard(false);
  // Ending the runner ends its writer's ListenerScope: the panel's writer
  // listens again, and records are traced as they happen.
  posted->runner.reset();
  // A script may unload the panel or place more gauges: the pages get the
  // new layout, and a held button is let go.
  if (gauges_changed()) rebuild();

  std::string message = posted->errors.str();
  while (!message.empty() && message.back() == '\n') message.pop_back();
  Json result = {{"status", status}, {"trace", records_value(log_.since(posted->before))}};
  if (!message.empty()) result["error"] = message;
  state_changed_ = true;
  publish();
  if (posted->done) posted->done({status == kExitMalformed ? 400 : 200, std::move(result)});
}

// ---- The JSON API ---------------------------------------------------------------------

namespace {

ApiResponse fail(int status, std::string message) {
  return ApiResponse{status, Json{{"error", std::move(message)}}};
}

}  // namespace

const LivePanel::Route LivePanel::kRoutes[] = {
    {"GET", "/api/gauges", false, &LivePanel::get_gauges},
    {"GET", "/api/gauge", false, &LivePanel::get_gauge},
    {"GET", "/api/token/", true, &LivePanel::token},
    {"POST", "/api/token/", true, &LivePanel::token},
    {"GET", "/api/trace", false, &LivePanel::get_trace},
    {"GET", "/api/stats", false, &LivePanel::get_stats},
    {"GET", "/api/layout", false, &LivePanel::get_layout},
    {"POST", "/api/control", false, &LivePanel::control},
};

ApiResponse LivePanel::api(std::string_view method, std::string_view target,
                           std::string_view body) {
  const std::size_t q = target.find('?');
  ApiRequest request;
  request.post = method == "POST";
  request.path = target.substr(0, q);
  request.query = q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);
  request.body = body;
  for (const Route& route : kRoutes) {
    if (method != route.method) continue;
    if (route.prefix ? request.path.starts_with(route.path) : request.path == route.path) {
      return (this->*route.handler)(request);
    }
  }
  return fail(404, "no such request: " + std::string(method) + " " + std::string(request.path));
}

std::optional<ApiResponse> LivePanel::read_body(const ApiRequest& request, Json& j) {
  if (request.message != nullptr) {
    j = *request.message;
    return std::nullopt;
  }
  if (request.body.size() > kMaxPageMessage) return fail(413, "body too long");
  j = Json::parse(request.body, nullptr, false);
  return std::nullopt;
}

ApiResponse LivePanel::get_gauges(const ApiRequest&) {
  Json all = Json::array();
  for (const auto& g : host_.gauges()) all.push_back(gauge_record(host_, *g));
  return {200, all};
}

ApiResponse LivePanel::get_gauge(const ApiRequest& request) {
  const std::optional<std::string> name = query_value(request.query, "name");
  if (!name) return fail(400, "name the gauge: /api/gauge?name=NAME");
  PlacedGauge* g = host_.find_gauge(*name);
  if (g == nullptr) return fail(404, "no gauge '" + *name + "' is placed");
  return {200, gauge_record(host_, *g)};
}

ApiResponse LivePanel::token(const ApiRequest& request) {
  const std::string_view which = request.path.substr(std::string_view("/api/token/").size());
  const std::optional<uint32_t> known = known_token(which);
  if (!known) {
    uint32_t number = 0;
    const bool is_number = parse_whole(which, number);
    return fail(is_number ? 404 : 400,
                is_number ? "the panel knows no token " + std::string(which)
                          : "a token is a name from the simulator's table or its number: " +
                                std::string(which));
  }
  const uint32_t token = *known;
  if (request.post) {
    Json j;
    if (auto refused = read_body(request, j)) return *refused;
    if (!j.is_object() || (j.contains("value") == j.contains("int"))) {
      return fail(400, "expected {\"value\": NUMBER} or {\"int\": INTEGER}");
    }
    if (held_ && held_->area.repeats) {
      return fail(409, "a button is held down on the panel; release it first");
    }
    if (script_) return fail(409, kScriptRunningMessage);
    if (j.contains("value")) {
      if (!j["value"].is_number()) return fail(400, "value must be a number");
      const double v = j["value"].get<double>();
      record_pending_ticks();
      host_.sim().set_float(token, v);
      record("set " + std::to_string(token) + " " + script_number(v));
    } else {
      int32_t v = 0;
      if (!whole(j["int"], v)) return fail(400, "int must be a 32-bit integer");
      record_pending_ticks();
      host_.sim().set_int32(token, v);
      record("seti " + std::to_string(token) + " " + std::to_string(v));
    }
  }
  return {200, token_record(host_, token, sim::token_name(token))};
}

ApiResponse LivePanel::get_trace(const ApiRequest& request) {
  uint64_t since = 0;
  if (const auto s = query_value(request.query, "since");
      s && !parse_whole(std::string_view(*s), since)) {
    return fail(400, "since is a sequence number");
  }
  return {200, Json{{"first", log_.first_kept()},
                    {"last", log_.last_seq()},
                    {"records", records_value(log_.since(since))}}};
}

ApiResponse LivePanel::get_stats(const ApiRequest&) {
  const std::size_t n = std::min<uint64_t>(timer_calls_, timer_us_.size());
  std::array<uint32_t, 256> sorted = timer_us_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  return {200, Json{{"ticks", host_.ticks()},
                    {"bytes_sent", bytes_published_},
                    {"timer_calls", timer_calls_},
                    {"timer_us_median", n ? sorted[n / 2] : 0},
                    {"timer_us_max", n ? sorted[n - 1] : 0}}};
}

ApiResponse LivePanel::get_layout(const ApiRequest&) {
  return {200, Json{{"layout", layout()}, {"state", state()}}};
}

ApiResponse LivePanel::control(const ApiRequest& request) {
  Json j;
  if (auto refused = read_body(request, j)) return *refused;
  if (!j.is_object()) return fail(400, "expected a JSON object");
  // Every field is checked before any takes effect.
  auto flag = [&j](const char* name) -> std::optional<bool> {
    const auto it = j.find(name);
    if (it == j.end()) return std::nullopt;
    return it->is_boolean() ? std::optional<bool>(it->get<bool>()) : std::nullopt;
  };
  for (const char* name : {"pause", "night", "step"}) {
    if (j.contains(name) && !j[name].is_boolean()) {
      return fail(400, std::string(name) + " is true or false");
    }
  }
  int speed = speed_;
  if (j.contains("speed") && (!whole(j["speed"], speed) || (speed != 1 && speed != 4))) {
    return fail(400, "speed is 1 or 4");
  }
  // The view may change while a script runs; only the script ticks.
  if (script_ && flag("step").value_or(false)) return fail(409, kScriptRunningMessage);
  if (const auto pause = flag("pause")) {
    paused_ = *pause;
    if (paused_) record_pending_ticks();
  }
  speed_ = speed;
  if (const auto night = flag("night")) {
    night_ = *night;
    for (LiveGauge& live : gauges_) live.dirty = true;
  }
  if (flag("step").value_or(false) && paused_ && !script_) {
    run_tick();
    record_pending_ticks();
  }
  state_changed_ = true;
  publish();
  return {200, state()};
}

}  // namespace panelhost::serve
