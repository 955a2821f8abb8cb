// The live panel's entry points (its routes and the pages' messages) fed
// structured random JSON: known and unknown fields, each with a value of
// every JSON type, whole numbers at and past the ends of every integer
// width, fractions, long texts and nested values, now and then raw bytes.
// One small panel lives for the whole run, as a long session would, so a
// press held by one input meets the messages of the next. Whatever the
// input, no exception may leave LivePanel and the sanitizers must stay
// quiet; every answer must be JSON that can be sent.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/serve/live_panel.h"

namespace {

using panelhost::Json;

class NoPages : public panelhost::serve::PageSink {
 public:
  void send_text(std::shared_ptr<const std::string>) override {}
  void send_binary(std::shared_ptr<const std::string>) override {}
};

// A switch, a knob with repeats, a needle and the inspector's tokens.
constexpr const char* kPanel = R"([Window Titles]
Window00=Main panel
[Window00]
gauge00=Vintra_V2!Vintra Flapswitch, 0, 0, 60
gauge01=Vintra_V2!Vintra Starter Panel, 60, 0, 80
gauge02=Vintra_V2!Vintra L-RPM, 140, 0, 60
)";

constexpr const char* kFields[] = {"type",  "gauge", "x",     "y",     "up",   "token", "value",
                                   "int",   "pause", "speed", "night", "step", "name",  "since",
                                   "extra", "",      "TYPE",  "x ",    "0"};
constexpr const char* kTypes[] = {"press", "wheel",   "move",  "release", "hover",
                                  "token", "control", "state", "",        "Press"};
constexpr const char* kPaths[] = {
    "/api/gauges", "/api/gauge",   "/api/token/", "/api/trace",   "/api/stats",
    "/api/layout", "/api/control", "/api/script", "/api/nothing", "/api/token",
    "/",           "/ws",          "/sound/",     "/window/"};
constexpr const char* kMethods[] = {"GET", "POST", "PUT", "get", ""};
constexpr const char* kNames[] = {"Vintra Flapswitch", "Vintra_V2!Vintra Starter Panel",
                                  "Vintra L-RPM", "nobody", ""};

struct Live {
  panelhost::Host host{panelhost::HostOptions{.modules_dir = PANEL_MODULES_DIR, .root_dir = "."}};
  panelhost::PanelConfig config;
  NoPages pages;
  std::unique_ptr<panelhost::serve::LivePanel> panel;
  Live() {
    std::istringstream in(kPanel);
    std::string error;
    if (!panelhost::parse_panel_config(in, config, error)) std::abort();
    panel = std::make_unique<panelhost::serve::LivePanel>(host, config, pages);
    if (!panel->start("", error)) std::abort();
  }
};

Live& live() {
  static Live* instance = [] {
    if (chdir(fuzzing::scratch_root().c_str()) != 0) std::abort();
    return new Live();
  }();
  return *instance;
}

Json number(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 4;
    case 3:
      return -1;
    case 4:
      return std::numeric_limits<int32_t>::max() + int64_t{in.ConsumeIntegralInRange(-1, 1)};
    case 5:
      return std::numeric_limits<int32_t>::min() + int64_t{in.ConsumeIntegralInRange(-1, 1)};
    case 6:
      return std::numeric_limits<uint32_t>::max() + int64_t{in.ConsumeIntegralInRange(-1, 1)};
    case 7:
      return std::numeric_limits<int64_t>::min();
    case 8:
      return std::numeric_limits<uint64_t>::max() - in.ConsumeIntegralInRange<uint64_t>(0, 1);
    case 9:
      return in.ConsumeFloatingPoint<double>();
    case 10:
      return in.ConsumeIntegral<int64_t>();
    default:
      return in.ConsumeIntegralInRange(-50, 400);
  }
}

Json value(FuzzedDataProvider& in, int depth) {
  switch (in.ConsumeIntegralInRange(0, depth > 1 ? 4 : 6)) {
    case 0:
      return nullptr;
    case 1:
      return in.ConsumeBool();
    case 2:
    case 3:
      return number(in);
    case 4:
      switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
          return kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
        case 1:
          return std::to_string(in.ConsumeIntegralInRange(-2, 70000));
        case 2:
          return std::string(in.ConsumeIntegralInRange<size_t>(0, 20000), 'x');
        default:
          return in.ConsumeRandomLengthString(64);
      }
    case 5: {
      Json a = Json::array();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) a.push_back(value(in, depth + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
        o[kFields[in.ConsumeIntegralInRange<size_t>(0, std::size(kFields) - 1)]] =
            value(in, depth + 1);
      }
      return o;
    }
  }
}

// A JSON text, mostly an object of known fields; sometimes raw bytes.
std::string message(FuzzedDataProvider& in, bool page) {
  if (in.ConsumeIntegralInRange(0, 15) == 0) return in.ConsumeRandomLengthString(200);
  Json o = Json::object();
  if (page && in.ConsumeIntegralInRange(0, 7) != 0) {
    o["type"] = kTypes[in.ConsumeIntegralInRange<size_t>(0, std::size(kTypes) - 1)];
  }
  for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
    o[kFields[in.ConsumeIntegralInRange<size_t>(0, std::size(kFields) - 1)]] = value(in, 0);
  }
  if (in.ConsumeIntegralInRange(0, 9) == 0) {
    return value(in, 0).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return o.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// As the server sends it: texts a request brought that are not UTF-8 are
// sent with the replacement character.
void check_sendable(const Json& j) { (void)j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Live& l = live();
  FuzzedDataProvider in(data, size);
  for (int step = 0; step < 8 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0:
        // The server's loop: the tick timer, and a posted script's next slice.
        l.panel->on_timer();
        if (l.panel->script_running()) l.panel->script_slice();
        break;
      case 1:
      case 2:
      case 3: {
        std::string path = kPaths[in.ConsumeIntegralInRange<size_t>(0, std::size(kPaths) - 1)];
        if (in.ConsumeBool()) path += std::to_string(in.ConsumeIntegral<int64_t>());
        if (in.ConsumeBool()) path += "?" + in.ConsumeRandomLengthString(40);
        const std::string method =
            kMethods[in.ConsumeIntegralInRange<size_t>(0, std::size(kMethods) - 1)];
        const std::string body = message(in, false);
        const panelhost::serve::ApiResponse r =
            l.panel->answer({.method = method, .target = path, .body = body, .upgrade = false});
        if (r.status < 200 || r.status > 599) __builtin_trap();
        check_sendable(r.body);
        break;
      }
      default: {
        l.panel->set_current_page(reinterpret_cast<const void*>(
            static_cast<uintptr_t>(in.ConsumeIntegralInRange(1, 2)) * 16));
        const panelhost::serve::PageReply reply = l.panel->on_page_message(message(in, true));
        l.panel->set_current_page(nullptr);
        if (reply.message) check_sendable(*reply.message);
        if (reply.changed && in.ConsumeBool()) l.panel->publish();
        break;
      }
    }
  }
  if (in.ConsumeIntegralInRange(0, 31) == 0) {
    l.panel->on_page_closed(reinterpret_cast<const void*>(uintptr_t{16}));
  }
  return 0;
}
