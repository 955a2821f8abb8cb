// The live panel's messages from its pages (WebSocket): pointer, hover,
// tokens, windows, controls and flight.
#include "host/serve/live_helpers.h"
#include "host/serve/live_panel.h"

namespace panelhost::serve {

// ---- Messages from the pages ---------------------------------------------------------

Json LivePanel::error(std::string message) const {
  // Whether a refusal also publishes is each handler's choice: token_message and control_message
  // set `changed` even then, while pointer_message leaves it false.
  return {{"type", "error"}, {"message", std::move(message)}};
}

// The pointer returned goes into gauges_, so it holds only until the next rebuild(), which clears
// that vector. On null, `error` says why.
LivePanel::LiveGauge* LivePanel::gauge_of(const Json& message, std::string& error) {
  const auto it = message.find("gauge");
  if (it == message.end()) {
    error = "the message names no gauge";
    return nullptr;
  }
  std::size_t id = 0;
  // With three gauges placed, 2 finds gauges_[2] and 3 is answered "no gauge 3 is placed". A value
  // that whole() refuses goes on to the name test below.
  if (whole(*it, id)) {
    if (id < gauges_.size()) return &gauges_[id];
    error = "no gauge " + std::to_string(id) + " is placed";
    return nullptr;
  }
  if (it->is_string()) {
    // The host looks the name up, and its gauge is then matched by address, because callers need
    // the LiveGauge with its place in gauges_. An unknown name matches nothing and ends in the
    // error below.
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

namespace {

// The point of a pointer message, in the gauge's pixels.
bool point_of(const Json& message, int32_t& x, int32_t& y) {
  // Both contains() tests must come first: operator[] on a const Json has undefined behaviour when
  // the key is missing.
  return message.contains("x") && message.contains("y") && whole(message["x"], x) &&
         whole(message["y"], y);
}

}  // namespace

// The messages a running script refuses are those that change the panel
// whatever they carry; a move drags only what this page holds (nothing while
// a script runs: a press is refused), and token and control messages take
// their routes, which decide for themselves (a pause may change, a step not).
// clang-format off
const LivePanel::Message LivePanel::kMessages[] = {
    {"press", &LivePanel::press_message, true},
    {"wheel", &LivePanel::wheel_message, true},
    {"move", &LivePanel::move_message, false},
    {"release", &LivePanel::release_message, false},
    {"hover", &LivePanel::hover_message, false},
    {"token", &LivePanel::token_message, false},
    {"window", &LivePanel::window_message, true},
    {"control", &LivePanel::control_message, false},
    {"fly", &LivePanel::fly, true},
};
// clang-format on

PageReply LivePanel::on_page_message(std::string_view text) {
  PageReply reply;
  // Tested before parsing, so the size of a message bounds the work spent on it: 16384 bytes pass,
  // 16385 do not.
  if (text.size() > kMaxPageMessage) {
    reply.message = error("message too long: " + std::to_string(text.size()) + " bytes, at most " +
                          std::to_string(kMaxPageMessage));
    return reply;
  }
  // With exceptions switched off, malformed text gives a discarded value instead of a throw. The
  // handlers rely on what is checked here: they search `message` as an object without testing it
  // again.
  const Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object() || !message.contains("type") ||
      !message["type"].is_string()) {
    reply.message = error("not a message: a JSON object with a \"type\" is expected");
    return reply;
  }
  const std::string type = message["type"].get<std::string>();
  for (const Message& entry : kMessages) {
    if (entry.type != type) continue;
    // This is the one place that applies the flag, so a handler marked true in the table needs no
    // script test of its own.
    if (entry.refused_while_script && script_) {
      reply.message = error(kScriptRunningMessage);
      return reply;
    }
    return (this->*entry.handler)(message);
  }
  reply.message = error("unknown message type '" + type + "'");
  return reply;
}

PageReply LivePanel::press_message(const Json& message) { return pointer_message(message, false); }
PageReply LivePanel::wheel_message(const Json& message) { return pointer_message(message, true); }

// A press, or a turn of the wheel, on a gauge.
PageReply LivePanel::pointer_message(const Json& message, bool wheel) {
  // All the checks come before the first change, so a refused message leaves the host, held_ and
  // the recording as they were.
  PageReply reply;
  std::string problem;
  int32_t x = 0, y = 0;
  LiveGauge* live = gauge_of(message, problem);
  if (live == nullptr) {
    reply.message = error(problem);
    return reply;
  }
  if (!point_of(message, x, y)) {
    reply.message = error("x and y must be whole pixels");
    return reply;
  }
  // This holds for every page, the holding one included. An area that does not repeat is no
  // obstacle: a new press replaces it, and a turn of the wheel leaves it held.
  if (held_ && held_->area.repeats) {
    reply.message = error("a button is held down on the panel; release it first");
    return reply;
  }
  // `up` may be left out, which turns the wheel down; a press ignores it.
  const auto up_field = message.find("up");
  if (wheel && up_field != message.end() && !up_field->is_boolean()) {
    reply.message = error("up is true or false");
    return reply;
  }
  // The ticks run so far go into the recording before this action, so that a replay acts at the
  // same tick.
  record_pending_ticks();
  touched_ = live->gauge;
  if (wheel) {
    const bool up = up_field != message.end() && up_field->get<bool>();
    host_.wheel(*live->gauge, x, y, up);
    record("wheel " + reference(*live->gauge) + " " + std::to_string(x) + " " + std::to_string(y) +
           (up ? " up" : " down"));
  } else {
    held_.reset();
    std::optional<HeldArea> area = press_area(host_, *live->gauge, x, y);
    if (area) {
      // The page is kept so that only its own moves and release act on this area.
      held_ = Held{.area = *area, .x = x, .y = y, .ticks = 0, .page = current_page_};
      // A repeating area is not recorded yet: run_tick() counts its ticks in held_->ticks, and the
      // length of the hold is known only when it ends.
      if (!area->repeats) {
        record("press " + reference(*live->gauge) + " " + std::to_string(x) + " " +
               std::to_string(y));
      }
    }
    // Whether something is held is part of state(), and on a paused panel no tick would make
    // publish() send it.
    state_changed_ = true;
  }
  flush_trace();
  reply.changed = true;
  return reply;
}

// A move with nothing to drag is no error: it is dropped without a reply and without publishing.
PageReply LivePanel::move_message(const Json& message) {
  PageReply reply;
  int32_t x = 0, y = 0;
  if (!point_of(message, x, y)) {
    reply.message = error("x and y must be whole pixels");
    return reply;
  }
  // begin_script() refuses only while a repeating area is held, so a drag begun earlier may still
  // be held when a script starts; the script_ test keeps it from moving the panel meanwhile.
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

PageReply LivePanel::release_message(const Json&) {
  PageReply reply;
  // A release from a page that holds nothing leaves another page's hold alone.
  if (held_ && held_->page == current_page_) release();
  reply.changed = true;
  return reply;
}

// Answered with the cursor and the tooltip at the point.
PageReply LivePanel::hover_message(const Json& message) {
  PageReply reply;
  std::string problem;
  int32_t x = 0, y = 0;
  LiveGauge* live = gauge_of(message, problem);
  if (live == nullptr || !point_of(message, x, y)) {
    reply.message = error(live ? "x and y must be whole pixels" : problem);
    return reply;
  }
  PlacedGauge& g = *live->gauge;
  // Two searches, since the area that sets the cursor and the one that gives the tooltip are of
  // different kinds and may be different nodes.
  const MouseNode* area = area_at(g, x, y, panel::MouseKind::Child);
  Json hover = {{"type", "hover"},
                {"gauge", live - gauges_.data()},
                {"cursor", css_cursor(area ? area->rect->cursor : panel::kCursorNone)},
                {"tooltip", nullptr}};
  const MouseNode* tip = area_at(g, x, y, panel::MouseKind::Tooltip);
  if (tip) {
    // Host::tooltips formats the formatted tooltips in list order.
    std::size_t k = 0;
    // Counts the formatted tooltips ahead of `tip`. If the list holds a formatted tooltip, a Child
    // area and then `tip`, k ends at 1 and texts[1] is the text wanted.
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
  // Still null when there is no tooltip area, when it is not a formatted one, or when the host
  // gave too few texts.
  if (hover["tooltip"].is_null()) {
    if (const MouseNode* node = help_area(g, x, y)) {
      const std::string* text = help_text(node->rect->help_id);
      char fallback[32];
      // At most 12 characters, 8 hexadecimal digits and the closing null, 21 bytes of the 32.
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

// Takes POST /api/token/TOKEN.
PageReply LivePanel::token_message(const Json& message) {
  PageReply reply;
  std::string token = "none";
  if (message.contains("token")) {
    // A number is taken by its JSON text, so 12 becomes "12", while 1.5 fails the test below for
    // its point and becomes "none".
    token = message["token"].is_string() ? message["token"].get<std::string>()
                                         : message["token"].dump();
  }
  // Only the characters names have; anything else is answered as no token.
  if (!std::all_of(token.begin(), token.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
      })) {
    token = "none";
  }
  // request.path is only a view, so this string has to live until the route has returned.
  const std::string path = "/api/token/" + token;
  ApiRequest request;
  request.post = true;
  request.path = path;
  request.message = &message;
  // `this->` is needed because the local string hides the method of the same name.
  ApiResponse r = this->token(request);
  if (r.status != 200)
    reply.message = error(r.body.value("error", "cannot set the token"));
  else
    reply.message = r.body;
  reply.changed = true;
  return reply;
}

// Opens or closes a window as its toggle event would.
PageReply LivePanel::window_message(const Json& message) {
  PageReply reply;
  std::size_t index = 0;
  const auto& frames = layout_.frames();
  // The range test must stand before frames[index] is read. The number is the same place in the
  // layout that state() lists under "closed".
  if (!message.contains("window") || !whole(message["window"], index) || index >= frames.size() ||
      frames[index].ident < 0) {
    reply.message = error("window names a window of the layout that has an identifier");
    return reply;
  }
  host_.toggle_window(frames[index].ident);
  reply.changed = true;
  return reply;
}

// Takes POST /api/control.
PageReply LivePanel::control_message(const Json& message) {
  PageReply reply;
  ApiRequest request;
  request.post = true;
  request.path = "/api/control";
  request.message = &message;
  ApiResponse r = control(request);
  // Success carries no reply of its own; the asking page learns the outcome from the state, like
  // the others.
  if (r.status != 200) reply.message = error(r.body.value("error", "bad control"));
  reply.changed = true;
  return reply;
}

// No message is being handled here, so the page is compared with the argument and not with
// current_page_, and with no PageReply to carry `changed` the method publishes by itself.
void LivePanel::on_page_closed(const void* page) {
  if (held_ && held_->page == page) {
    release();
    publish();
  }
}

}  // namespace panelhost::serve
