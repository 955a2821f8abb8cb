// The live panel under load: `panelhost serve` on the example panel with two
// pages open (WebSocket clients that take every message, as the page does)
// during a left engine start. Prints the ticks held per second against the
// 18 a second asked for, the bytes sent per tick to a page, and the time from
// a mouse press on the power lever to its changed picture arriving.
//
// The presses land at random points between ticks, as a person's do. A
// press moves the lever at the next tick, so no picture can arrive sooner
// than the wait for that tick (half a tick period on the median, nine
// tenths at the 90th percentile) plus the drawing: the time from that
// tick's state message (sent once the tick has run) to the lever's picture,
// its median over the presses. That sum is the floor each figure is set
// against.
//
//   serve_bench [SECONDS [SCRIPT]]   (default 15 seconds: the server's record
//   of its last 256 timer calls then holds the presses' ticks only; SCRIPT:
//   run by the panel first, such as a first flight without its render lines,
//   to measure in flight)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
constexpr const char* kPort = "18499";

std::string request(const std::string& method, const std::string& target,
                    const std::string& body = "") {
  net::io_context ioc;
  tcp::resolver resolver(ioc);
  beast::tcp_stream stream(ioc);
  stream.connect(resolver.resolve("127.0.0.1", kPort));
  http::request<http::string_body> req{method == "POST" ? http::verb::post : http::verb::get,
                                       target, 11};
  req.set(http::field::host, std::string("127.0.0.1:") + kPort);
  req.body() = body;
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  return res.body();
}

struct Page {
  net::io_context ioc;
  websocket::stream<tcp::socket> ws{ioc};
  uint64_t bytes = 0;
  uint32_t picture_tick = 0;  // of the last picture read
  void open() {
    tcp::resolver resolver(ioc);
    net::connect(ws.next_layer(), resolver.resolve("127.0.0.1", kPort));
    ws.handshake(std::string("127.0.0.1:") + kPort, "/ws");
  }
  // Waits up to `ms` for a message; true when one was read.
  bool wait(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (beast::get_lowest_layer(ws).available() == 0) {
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Reads one message; true for a picture, with the gauge's id.
  bool read(uint32_t& id, std::string& text) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    bytes += buffer.size();
    if (ws.got_text()) {
      text = beast::buffers_to_string(buffer.data());
      return false;
    }
    const auto* p = static_cast<const unsigned char*>(buffer.data().data());
    id = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    picture_tick = p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24;
    return true;
  }
};

uint64_t tick_now() {
  return nlohmann::json::parse(request("GET", "/api/layout"))["state"]["tick"].get<uint64_t>();
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
  constexpr double kPeriodMs = 1000.0 / 18;
  const char* script = argc > 2 ? argv[2] : nullptr;
  // A main folder of the run's own, with the build's sounds: the gauges'
  // stored files must not land in the build's folder, which tests copy.
  char pattern[] = "/tmp/serve_bench_XXXXXX";
  const std::filesystem::path root = mkdtemp(pattern);
  std::filesystem::copy(std::filesystem::path(PANEL_SIM_ROOT) / "Sound", root / "Sound",
                        std::filesystem::copy_options::recursive);
  const pid_t server = fork();
  if (server == 0) {
    execl(PANELHOST, PANELHOST, "--modules", PANEL_MODULES_DIR, "--root", root.c_str(), "serve",
          "--panel", PANEL_EXAMPLES_DIR "/panel.cfg", "--port", kPort, script,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // A script runs before the panel serves.
  for (int i = 0; i < 400; ++i) {
    try {
      tick_now();
      break;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  int status = 0;
  try {
    // A second page that only takes what it is sent.
    Page other;
    other.open();
    std::thread drain([&] {
      uint32_t id;
      std::string text;
      try {
        for (;;) other.read(id, text);
      } catch (const std::exception&) {
      }
    });
    Page page;
    page.open();
    uint32_t id = 0;
    std::string text;
    int throttle = -1;
    while (throttle < 0) {
      if (page.read(id, text)) continue;
      const auto hello = nlohmann::json::parse(text);
      if (hello["type"] != "hello") continue;
      for (const auto& g : hello["layout"]["gauges"]) {
        if (g["name"] == "Vintra Throttle") throttle = g["id"].get<int>();
      }
    }
    // A panel left alone first: nothing touched for two seconds.
    auto take_for = [&](double secs) {
      const auto until = Clock::now() + std::chrono::duration<double>(secs);
      while (Clock::now() < until) {
        if (page.wait(2)) page.read(id, text);
      }
    };
    take_for(5.0);  // past the start-up: the annunciator's hold, the model settling
    const uint64_t steady_bytes0 = page.bytes;
    const uint64_t steady_tick0 = tick_now();
    take_for(2.0);
    const uint64_t steady_ticks = tick_now() - steady_tick0;
    const double steady_bytes = static_cast<double>(page.bytes - steady_bytes0);

    // The left engine start of examples/engine_start.scn, run live.
    request("POST", "/api/script",
            "set 148 7000\nset 183 7000\nset 566 1\nset 576 1\nset 13 1\nset 364 1\nset 895 1\n"
            "set 896 1\nset 658 1\nset 769 1\nset 130 164\nset 631 518.67\nset 624 8\nset 563 1\n"
            "set 639 1\nset 700 150\nset 401 1\nset 131 1\n");
    const uint64_t bytes0 = page.bytes;
    const uint64_t tick0 = tick_now();
    const auto t0 = Clock::now();
    std::vector<double> latency_ms, drawing_ms;
    int step = 0;
    auto next_press = t0;
    std::mt19937 random(20261226);
    std::uniform_real_distribution<double> phase(0.0, kPeriodMs);
    while (Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
      if (Clock::now() >= next_press) {
        // The engine spooling up on the way: Ng, ITT and propeller RPM rise.
        request("POST", "/api/token/624", "{\"value\":" + std::to_string(8 + step % 60) + "}");
        const int y = step % 2 ? 0 : 200;
        const std::string press = "{\"type\":\"press\",\"gauge\":" + std::to_string(throttle) +
                                  ",\"x\":40,\"y\":" + std::to_string(y) + "}";
        // When each tick's state message (sent once the tick has run)
        // arrived, to tell the drawing of the lever's picture from the wait.
        std::map<uint64_t, Clock::time_point> ticked;
        auto take = [&] {
          text.clear();
          const bool picture = page.read(id, text);
          if (!picture && text.find("\"type\":\"state\"") != std::string::npos) {
            ticked.emplace(nlohmann::json::parse(text)["tick"].get<uint64_t>(), Clock::now());
          }
          return picture;
        };
        while (page.wait(0)) take();
        const auto sent = Clock::now();
        page.ws.text(true);
        page.ws.write(net::buffer(press));
        page.ws.write(net::buffer(std::string("{\"type\":\"release\"}")));
        bool arrived = false;
        while (!arrived && page.wait(2000)) arrived = take() && static_cast<int>(id) == throttle;
        const auto at = ticked.find(page.picture_tick);
        if (arrived && at != ticked.end()) {
          const auto now = Clock::now();
          latency_ms.push_back(std::chrono::duration<double, std::milli>(now - sent).count());
          drawing_ms.push_back(std::chrono::duration<double, std::milli>(now - at->second).count());
        }
        ++step;
        // The next press a random part of a tick period later than a whole
        // number of periods after this picture.
        next_press = Clock::now() + std::chrono::milliseconds(200) +
                     std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double, std::milli>(phase(random)));
      }
      // Between presses the page takes what it is sent.
      if (page.wait(5)) page.read(id, text);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const uint64_t ticks = tick_now() - tick0;
    const uint64_t engine_bytes = page.bytes - bytes0;

    // Five gauges changing every tick (both propeller RPM dials, both fuel
    // flow dials, left torque), at 4x so that the server's record of its
    // last 256 timer calls holds only these: each call is the tick, the five
    // pictures drawn and encoded, and everything queued for both pages.
    request("POST", "/api/control", "{\"speed\":4}");
    std::thread reader([&] {
      try {
        take_for(4.5);
      } catch (const std::exception&) {
      }
    });
    for (int i = 0; Clock::now() - t0 < std::chrono::duration<double>(elapsed + 4.2); ++i) {
      const int v = 100 + (i * 37) % 1900;
      request("POST", "/api/script",
              "set 769 1\nset 700 " + std::to_string(v) + "\nset 708 " + std::to_string(2000 - v) +
                  "\nset 421 " + std::to_string(v / 4) + "\nset 460 " + std::to_string(v / 5) +
                  "\nset 140 " + std::to_string(v / 2) + "\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(6));
    }
    reader.join();
    const auto stats = nlohmann::json::parse(request("GET", "/api/stats"));
    request("POST", "/api/control", "{\"speed\":1}");
    std::sort(latency_ms.begin(), latency_ms.end());
    const double rate = ticks / elapsed;
    std::printf("live panel, two pages open\n");
    std::printf("%-40s %9.0f B    (%llu ticks untouched)\n",
                "panel left alone: bytes to a page a tick",
                steady_bytes / std::max<uint64_t>(1, steady_ticks),
                static_cast<unsigned long long>(steady_ticks));
    std::printf("%.1f s of a left engine start:\n", elapsed);
    std::printf("%-40s %9.2f /s   %-24s %9.2f /s   ratio %5.3f\n", "ticks held", rate, "asked for",
                18.0, rate / 18.0);
    std::printf("%-40s %9.0f B    (%llu bytes over %llu ticks)\n", "bytes sent to a page per tick",
                static_cast<double>(engine_bytes) / std::max<uint64_t>(1, ticks),
                static_cast<unsigned long long>(engine_bytes),
                static_cast<unsigned long long>(ticks));
    if (!latency_ms.empty()) {
      const double median = latency_ms[latency_ms.size() / 2];
      const double p90 = latency_ms[latency_ms.size() * 9 / 10];
      const double worst = latency_ms.back();
      std::sort(drawing_ms.begin(), drawing_ms.end());
      const double drawing = drawing_ms[drawing_ms.size() / 2];
      const double floor50 = kPeriodMs / 2 + drawing;
      const double floor90 = 0.9 * kPeriodMs + drawing;
      std::printf("%-40s %9.3f ms   %-24s %9.3f ms   ratio %5.3f (worst %.3f ms, %zu presses)\n",
                  "press to changed picture (median)", median, "floor: tick/2 + drawing", floor50,
                  median / floor50, worst, latency_ms.size());
      std::printf("%-40s %9.3f ms   %-24s %9.3f ms   ratio %5.3f (drawing %.3f ms)\n",
                  "press to changed picture (90th pct)", p90, "floor: 0.9 tick + drawing", floor90,
                  p90 / floor90, drawing);
    }
    const double work = stats["timer_us_median"].get<double>() / 1000;
    const double worst = stats["timer_us_max"].get<double>() / 1000;
    std::printf("%-40s %9.3f ms   %-24s %9.3f ms   ratio %5.3f (worst %.3f ms)\n",
                "tick with 5 changed gauges (median)", work, "a tick period", 1000.0 / 18,
                work / (1000.0 / 18), worst);
    page.ws.next_layer().close();
    other.ws.next_layer().close();
    drain.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "serve_bench: %s\n", e.what());
    status = 1;
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
