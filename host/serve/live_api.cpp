// The live server's route table, and the handlers of its JSON API.
#include "host/serve/live_helpers.h"
#include "host/serve/live_panel.h"

namespace panelhost::serve {

// ---- The JSON API ---------------------------------------------------------------------

// In the order they are tried: the page's files last, under every path the
// API and the others leave.
const LivePanel::Route LivePanel::kRoutes[] = {
    {"GET", "/api/gauges", false, &LivePanel::get_gauges},
    {"GET", "/api/gauge", false, &LivePanel::get_gauge},
    {"GET", "/api/token/", true, &LivePanel::token},
    {"POST", "/api/token/", true, &LivePanel::token},
    {"GET", "/api/trace", false, &LivePanel::get_trace},
    {"GET", "/api/stats", false, &LivePanel::get_stats},
    {"GET", "/api/layout", false, &LivePanel::get_layout},
    {"POST", "/api/control", false, &LivePanel::control},
    {"POST", "/api/script", false, &LivePanel::post_script},
    {"GET", "/ws", false, &LivePanel::open_page},
    {"GET", "/sound/", true, &LivePanel::get_sound},
    {"GET", "/window/", true, &LivePanel::get_window_picture},
    {"GET", "/", true, &LivePanel::get_page_file},
};

// Splits the target at the first '?' and hands the request to the first route that fits both
// method and path. "/api/gauge?name=ALT" gives the path "/api/gauge" and the query "name=ALT";
// with no '?' the whole target is the path. Since the last route takes every GET path that starts
// with '/', the 404 at the end is left for other methods and odd targets.
ApiResponse LivePanel::answer(const HttpRequest& http) {
  const std::size_t q = http.target.find('?');
  ApiRequest request;
  request.post = http.method == "POST";
  request.path = http.target.substr(0, q);
  request.query = q == std::string_view::npos ? std::string_view{} : http.target.substr(q + 1);
  request.body = http.body;
  request.http = &http;
  for (const Route& route : kRoutes) {
    if (http.method != route.method) continue;
    // A prefix route leaves the rest of the path to its handler; the others need the whole path,
    // so "/api/gauges" never lands in get_gauge.
    if (route.prefix ? request.path.starts_with(route.path) : request.path == route.path) {
      return (this->*route.handler)(request);
    }
  }
  return fail(404,
              "no such request: " + std::string(http.method) + " " + std::string(request.path));
}

// The page's WebSocket: the server makes the connection a page session.
ApiResponse LivePanel::open_page(const ApiRequest& request) {
  if (request.http == nullptr || !request.http->upgrade) {
    return fail(426, "the page's WebSocket: ask with Upgrade: websocket");
  }
  // Nothing is upgraded here: the answer only carries the mark that the connection is to become a
  // page session.
  ApiResponse r;
  r.then = ApiResponse::Then::OpenPage;
  return r;
}

// Fills j and returns nothing, or returns the refusal to send. A message that is already parsed is
// copied as it is. Malformed text is not refused here: without exceptions the parser yields a
// discarded value, which is no object, so the callers' is_object() tests must stay.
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
  // "?name=" yields an empty name, not a missing one, and so goes on to the lookup.
  const std::optional<std::string> name = query_value(request.query, "name");
  if (!name) return fail(400, "name the gauge: /api/gauge?name=NAME");
  PlacedGauge* g = host_.find_gauge(*name);
  if (g == nullptr) return fail(404, "no gauge '" + *name + "' is placed");
  return {200, gauge_record(host_, *g)};
}

// GET and POST share this handler: a POST sets the token first and then falls through to the same
// record, so its answer is read after the write.
ApiResponse LivePanel::token(const ApiRequest& request) {
  const std::string_view which = request.path.substr(std::string_view("/api/token/").size());
  const std::optional<uint32_t> known = known_token(which);
  if (!known) {
    // A well-formed number that is not known gets 404, any other text 400. Digits too large for 32
    // bits fail to parse and count as text.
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
    // The two contains() results are equal when both fields are there or neither is; exactly one
    // is wanted.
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
      // Ticks already run are recorded before the value changes, so the set line keeps its place
      // among them.
      record_pending_ticks();
      host_.sim().set_float(token, v);
      record("set " + std::to_string(token) + " " + script_number(v));
    } else {
      int32_t v = 0;
      // A number written with a fraction is refused even when whole, such as 5.0, and so is
      // 2147483648, one past the largest value.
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
  // The call count can outgrow the 256 slots, so n is the number of slots in use. After 10 calls
  // the median is sorted[5] and the largest sorted[9]; after none, both are given as 0. A copy is
  // sorted, which leaves the slots themselves in order.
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
  // Starts from the current speed, so a request without the field keeps it; speed_ itself waits
  // until every check has passed.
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
  // The pause field has taken effect by now, so {"pause":true,"step":true} stops a running panel
  // and advances it one tick. A step while not paused is ignored without an error.
  if (flag("step").value_or(false) && paused_ && !script_) {
    run_tick();
    record_pending_ticks();
  }
  state_changed_ = true;
  publish();
  return {200, state()};
}

}  // namespace panelhost::serve
