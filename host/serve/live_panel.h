// The live panel behind `panelhost serve`: the host placed with a panel
// configuration and worked by people at a web page. It runs the ticks, the
// pointer, the token inspector and scripts; tells the pages what changed
// (trace records and the pictures of changed gauges); answers the JSON API;
// and writes what the people did as a scenario script when recording.
//
// Everything here runs on the server's one thread, as the host requires.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/panel/pointer.h"
#include "host/render/render.h"
#include "host/script/script.h"
#include "host/script/trace.h"
#include "host/serve/trace_log.h"

namespace panelhost::serve {

// Where the live panel sends what the pages should see.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void send_text(std::shared_ptr<const std::string> message) = 0;
  virtual void send_binary(std::shared_ptr<const std::string> message) = 0;
};

// The answer to one request: JSON, or the bytes of a file.
struct ApiResponse {
  ApiResponse() = default;
  ApiResponse(int status_code, Json json) : status(status_code), body(std::move(json)) {}

  int status = 200;
  Json body;
  // A file instead of JSON (a sound, a window's picture, one of the page's
  // files): its content type and bytes.
  std::string_view content_type;
  std::string bytes;
  // What the server does with the connection: sends this answer; sends
  // nothing yet (a posted script is answered when it ends); or makes it the
  // page's WebSocket.
  enum class Then { Send, Later, OpenPage };
  Then then = Then::Send;
};

// An error answer: {"error": MESSAGE} with its HTTP status.
inline ApiResponse fail(int status, std::string message) {
  return ApiResponse{status, Json{{"error", std::move(message)}}};
}

// What one page asked for and what it gets back, only to that page.
struct PageReply {
  std::optional<Json> message;  // a reply to the page that sent the message
  bool changed = false;         // the panel changed: publish to every page
};

class LivePanel {
 public:
  // Largest message a page may send, bytes.
  static constexpr std::size_t kMaxPageMessage = 16 * 1024;
  // Largest script the API runs, bytes.
  static constexpr std::size_t kMaxScript = 256 * 1024;
  // A posted script runs this long at a time; the server goes on between.
  static constexpr std::chrono::milliseconds kScriptSlice{10};
  // A page that falls this many bytes behind is disconnected.
  static constexpr std::size_t kMaxQueuedBytes = 32u << 20;

  LivePanel(Host& host, const PanelConfig& config, PageSink& sink);
  ~LivePanel();
  LivePanel(const LivePanel&) = delete;
  LivePanel& operator=(const LivePanel&) = delete;

  // Places the panel's gauges and begins the set-up script, if any; false
  // with a message when a gauge cannot be placed or the script cannot start.
  // The script runs in slices like a posted one, and `done` hears how it
  // ended.
  using ScriptDone = std::function<void(ApiResponse)>;
  bool start(const std::string& script_text, std::string& error, ScriptDone done = {});
  // Writes the session as a scenario script from here on, each line as it
  // happens. A write that fails is said on standard error at once, and the
  // recording stops there.
  bool record_to(const std::string& file, std::string& error);
  bool recording_failed() const { return recording_failed_; }
  // The panel unloaded as the simulator unloads it on exit (stored files
  // written), and the recording completed. A script still running stops
  // where it has got to, and the recording holds what of it ran.
  void finish();

  // The tick timer's call: one tick unless paused, then what changed goes out.
  void on_timer();
  double tick_period_seconds() const { return speed_ == 4 ? 1.0 / 72 : 1.0 / 18; }

  // A message from a page: JSON text, an object whose "type" picks its
  // handler in kMessages (host/serve/live_messages.cpp). The types, with
  // their fields:
  //   press    gauge, x, y       presses the mouse areas there, held until
  //                              a release
  //   wheel    gauge, x, y, up   turns the mouse wheel there
  //   move     x, y              drags what this page holds
  //   release                    lets go of what this page holds
  //   hover    gauge, x, y       answered with the cursor and tooltip there
  //   token    token, value|int  takes the route POST /api/token/TOKEN
  //   window   window            opens or closes a window of the layout
  //   control  pause, night, step, speed: takes the route POST /api/control
  //   fly      elevator, aileron, rudder: the pilot's hands
  //                              (host/serve/live_flight.cpp)
  // `gauge` is a gauge's place in the layout or its name; x and y are the
  // gauge's pixels. An error is answered to that page only.
  PageReply on_page_message(std::string_view text);
  // What a page gets when it connects: the layout, the state, every picture.
  std::vector<std::shared_ptr<const std::string>> welcome();
  // A page went away; a button it held is released.
  void on_page_closed(const void* page);
  void set_current_page(const void* page) { current_page_ = page; }

  // A request as the HTTP side reads it.
  struct HttpRequest {
    std::string_view method;
    std::string_view target;  // the path and the query
    std::string_view body;
    bool upgrade = false;  // asks for a WebSocket
    ScriptDone done = {};  // hears a posted script's answer (ApiResponse::Then::Later)
  };
  // Every request the server takes once it has checked the access token and
  // the Host and Origin headers, answered by the first route of kRoutes with
  // its method whose path is the request's (or, for a prefix, begins it).
  // Every answer but a file's is JSON; an error is {"error": TEXT} with its
  // status. The routes:
  //   GET  /api/gauges           every placed gauge
  //   GET  /api/gauge?name=NAME  one gauge (400 no name, 404 not placed)
  //   GET  /api/token/TOKEN      a token's value, TOKEN a name or a number
  //   POST /api/token/TOKEN      sets it: {"value": NUMBER} or {"int": INTEGER}
  //                              (409 while a button is held or a script runs);
  //                              the page's "token" message takes this route
  //   GET  /api/trace?since=SEQ  the trace records kept after SEQ
  //   GET  /api/stats            ticks, bytes sent, timer call times
  //   GET  /api/layout           the layout and the state, as a page gets them
  //   POST /api/control          pause, night, step, speed; the page's
  //                              "control" message takes this route
  //   POST /api/script           runs the body as a scenario script in slices
  //                              and answers when it ends: {"status", "trace",
  //                              "error"}; at once when it cannot start (400
  //                              malformed, 409 another running or a button
  //                              held, 413 over kMaxScript bytes)
  //   GET  /ws                   the page's WebSocket (426 without an upgrade)
  //   GET  /sound/NAME.wav       a wave file of the sound folder, by its bare
  //                              name in any case
  //   GET  /window/N.png         window N's background picture
  //   GET  /PATH                 the page ("/") and its files; /favicon.ico
  //                              is the page's icon
  // Anything else is 404.
  ApiResponse answer(const HttpRequest& request);

  bool script_running() const { return script_ != nullptr; }
  // Runs the posted script for about kScriptSlice; then what changed goes
  // out, and when it has ended its answer.
  void script_slice();

  // Sends the trace records and gauge pictures that changed since the last
  // call to every page.
  void publish();

  // The plain-words text of a mouse area's help-text id, or null.
  const std::string* help_text(uint32_t id) const;

  uint64_t bytes_published() const { return bytes_published_; }
  uint64_t ticks_run() const { return host_.ticks(); }
  const TraceLog& trace() const { return log_; }

 private:
  struct ElementSnapshot {
    double value = 0, value_y = 0, value_rotation = 0;
    uint32_t draw_flags = 0;
    int32_t x = 0, y = 0;
    std::string text;
  };
  struct LiveGauge {
    PlacedGauge* gauge;
    std::unique_ptr<GaugePainter> painter;
    std::vector<ElementSnapshot> elements;
    bool dirty = true;
    std::shared_ptr<const std::string> picture;  // the last one sent
  };
  struct Held {
    HeldArea area;
    int32_t x, y;
    uint64_t ticks = 0;  // ticks while held, for a recorded hold
    const void* page;
  };

  // One request to a route: from HTTP (`body` the text, `http` the rest of
  // what it brought) or from a page (`message` its message, already read and
  // bounded).
  struct ApiRequest {
    bool post = false;
    std::string_view path;
    std::string_view query;
    std::string_view body;
    const Json* message = nullptr;
    const HttpRequest* http = nullptr;
  };
  struct Route {
    std::string_view method;
    std::string_view path;
    bool prefix;  // the path starts with `path` (what follows names the thing)
    ApiResponse (LivePanel::*handler)(const ApiRequest&);
  };
  static const Route kRoutes[];
  struct Message {
    std::string_view type;
    PageReply (LivePanel::*handler)(const Json& message);
    bool refused_while_script;  // answered kScriptRunningMessage while one runs
  };
  static const Message kMessages[];
  // The request's JSON body into `j` (not an object if it is not JSON); an
  // answer when it is too long.
  std::optional<ApiResponse> read_body(const ApiRequest& request, Json& j);
  ApiResponse get_gauges(const ApiRequest& request);
  ApiResponse get_gauge(const ApiRequest& request);
  ApiResponse token(const ApiRequest& request);
  ApiResponse get_trace(const ApiRequest& request);
  ApiResponse get_stats(const ApiRequest& request);
  ApiResponse get_layout(const ApiRequest& request);
  ApiResponse control(const ApiRequest& request);
  ApiResponse post_script(const ApiRequest& request);
  ApiResponse open_page(const ApiRequest& request);
  // The files a page loads (host/serve/live_files.cpp).
  ApiResponse get_sound(const ApiRequest& request);
  ApiResponse get_window_picture(const ApiRequest& request);
  ApiResponse get_page_file(const ApiRequest& request);

  void rebuild();
  bool gauges_changed() const;
  bool snapshot(LiveGauge& live);
  void run_tick();
  void flush_trace();
  Json layout() const;
  Json state() const;
  std::shared_ptr<const std::string> picture_message(LiveGauge& live);
  LiveGauge* gauge_of(const Json& message, std::string& error);
  std::optional<ApiResponse> begin_script(std::string_view text, ScriptDone done);
  void end_script(ExitStatus status);
  void record_script(std::size_t through_line);
  Json error(std::string message) const;
  void record(const std::string& line);
  void close_recording();
  void record_pending_ticks();
  std::string reference(const PlacedGauge& gauge) const;
  void release();
  // The pages' messages.
  PageReply press_message(const Json& message);
  PageReply wheel_message(const Json& message);
  PageReply pointer_message(const Json& message, bool wheel);
  PageReply move_message(const Json& message);
  PageReply release_message(const Json& message);
  PageReply hover_message(const Json& message);
  PageReply token_message(const Json& message);
  PageReply window_message(const Json& message);
  PageReply control_message(const Json& message);
  // The pilot's hands from the page (host/serve/live_flight.cpp).
  PageReply fly(const Json& message);
  std::array<double, 3> flown_{};

  Host& host_;
  const PanelConfig& config_;
  PageSink& sink_;
  TraceLog log_;
  TraceLogStream log_stream_;
  TraceWriter trace_;
  BitmapStore bitmaps_;
  PanelRenderer layout_;
  std::vector<LiveGauge> gauges_;
  std::optional<Held> held_;
  const PlacedGauge* touched_ = nullptr;  // the gauge last pressed: its picture goes out first
  uint64_t published_seq_ = 0;
  uint64_t bytes_published_ = 0;
  bool paused_ = false;
  int speed_ = 1;
  bool night_ = false;
  bool state_changed_ = false;
  uint64_t published_tick_ = ~uint64_t{0};  // the tick the pages were last told of
  uint64_t window_changes_ = 0;             // the host's window toggles the pages know of
  std::vector<std::pair<uint32_t, std::string>> help_texts_;           // by id, in increasing order
  std::vector<std::pair<std::string, std::string>> gauge_help_texts_;  // by gauge name
  bool layout_changed_ = false;  // the pages need the layout and every picture again
  const void* current_page_ = nullptr;
  int recording_fd_ = -1;
  std::string recording_file_;
  bool recording_failed_ = false;
  // A posted script under way.
  struct PostedScript {
    std::vector<ScriptCommand> commands;
    std::vector<std::string> lines;  // its text line by line, for the recording
    std::size_t recorded = 0;        // lines already recorded
    std::ostringstream errors;
    std::unique_ptr<ScriptRunner> runner;
    uint64_t before = 0;  // the last trace record before it
    ScriptDone done;
  };
  std::unique_ptr<PostedScript> script_;
  uint64_t pending_ticks_ = 0;  // ticks not yet written to the recording
  std::vector<uint8_t> png_;
  std::vector<uint8_t> png_row_;
  bool finished_ = false;
  // How long the last timer calls took (the tick and sending what changed),
  // microseconds, for /api/stats.
  std::array<uint32_t, 256> timer_us_{};
  uint64_t timer_calls_ = 0;
};

// A CSS cursor for a gauge area's cursor number.
const char* css_cursor(int32_t cursor);

}  // namespace panelhost::serve
