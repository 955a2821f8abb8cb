// `panelhost serve` as a person and a browser use it, run as its own process
// on a free port: long scripts do not stop the panel, a second one is
// refused, a stop writes what ran, accept failures are outlived, a
// recording that cannot be written is said, bad values are refused to their
// sender, and memory stays bounded whatever is posted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct HttpAnswer {
  int status = 0;
  std::string headers;
  std::string body;
};

// One request on a connection of its own.
HttpAnswer http(uint16_t port, const std::string& method, const std::string& target,
                const std::string& body = "") {
  HttpAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return answer;
  }
  const std::string request =
      method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string all;
  char buffer[65536];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, n);
  close(fd);
  const std::size_t end = all.find("\r\n\r\n");
  if (all.size() < 12 || end == std::string::npos) return answer;
  answer.status = std::stoi(all.substr(9, 3));
  answer.headers = all.substr(0, end);
  answer.body = all.substr(end + 4);
  return answer;
}

// `panelhost serve` on the example panel in a fresh copy of the simulator's
// folder, on a port it picks; `nofile` lowers its descriptor limit. Unless
// told not to, waits for the address it prints when it is ready.
class Served {
 public:
  explicit Served(std::vector<std::string> extra = {}, rlim_t nofile = 0, bool wait = true) {
    char pattern[] = "/tmp/serve_test_XXXXXX";
    root_ = mkdtemp(pattern);
    // The sounds only: a stored file some other run left in the build's
    // folder would otherwise be this test's starting value.
    fs::copy(fs::path(PANEL_SIM_ROOT) / "Sound", fs::path(root_) / "Sound",
             fs::copy_options::recursive);
    std::vector<std::string> args = {PANELHOST_BIN,
                                     "--modules",
                                     PANEL_MODULES_DIR,
                                     "--root",
                                     root_,
                                     "serve",
                                     "--panel",
                                     std::string(PANEL_SOURCE_DIR) + "/examples/panel.cfg",
                                     "--port",
                                     "0"};
    // "@ROOT@" in an argument stands for the folder.
    for (std::string& a : extra) {
      if (a.rfind("@ROOT@", 0) == 0) a = root_ + a.substr(6);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      if (nofile != 0) {
        const rlimit limit{nofile, nofile};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      dup2(out[1], 1);
      dup2(err[1], 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    fcntl(err_, F_SETFL, O_NONBLOCK);
    if (!wait) return;
    const std::string address = "http://127.0.0.1:";
    std::string printed;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') printed += c;
    if (const std::size_t at = printed.find(address); at != std::string::npos) {
      port_ = static_cast<uint16_t>(std::stoi(printed.substr(at + address.size())));
    }
  }
  ~Served() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  uint16_t port() const { return port_; }
  fs::path root() const { return root_; }
  pid_t pid() const { return pid_; }
  // Standard error so far.
  std::string errors() {
    char buffer[4096];
    for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) errors_.append(buffer, n);
    return errors_;
  }
  // Sends the signal and waits for the exit status (-1: died by a signal).
  int stop(int signal = SIGTERM) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    std::string rest;
    char c;
    while (read(out_, &c, 1) == 1) rest += c;
    stdout_tail_ = rest;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& stdout_tail() const { return stdout_tail_; }
  long resident_kb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

 private:
  std::string root_;
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  uint16_t port_ = 0;
  bool exited_ = false;
  std::string errors_;
  std::string stdout_tail_;
};

// A page: the WebSocket the live page opens.
class Page {
 public:
  explicit Page(uint16_t port) : ws_(ioc_) {
    namespace net = boost::asio;
    net::ip::tcp::resolver resolver(ioc_);
    net::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws");
  }
  // The next message; `binary` says whether it was a picture.
  std::string read(bool& binary) {
    boost::beast::flat_buffer buffer;
    ws_.read(buffer);
    binary = !ws_.got_text();
    return boost::beast::buffers_to_string(buffer.data());
  }
  void write(const std::string& text) {
    ws_.text(true);
    ws_.write(boost::asio::buffer(text));
  }
  // Reads until a text message of the given type.
  json read_type(const std::string& type) {
    for (;;) {
      bool binary = false;
      const std::string m = read(binary);
      if (binary) continue;
      json j = json::parse(m, nullptr, false);
      if (j.is_object() && j.value("type", "") == type) return j;
    }
  }

 private:
  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
};

// A posted `tick 1000000` runs in slices: meanwhile the API answers, a page
// gets pictures every tick period, a second script is refused; SIGTERM
// stops it, the stored files are written, and the recording (with a script
// stopped by a refused line before it) replays to the same tick.
TEST(Serve, ALongScriptRunsInSlicesAndAStopRecordsWhatRan) {
  Served served({"--record", "@ROOT@/session.scn"});
  ASSERT_NE(served.port(), 0) << served.errors();
  const uint16_t port = served.port();
  // Stopped by a line it refuses: the lines after it never ran.
  const HttpAnswer refused =
      http(port, "POST", "/api/script", "tick 3\nrender \"x.png\"\ntick 5\n");
  EXPECT_EQ(json::parse(refused.body)["status"], 3) << refused.body;

  Page page(port);
  auto script = std::async(std::launch::async, [port] {
    // Long enough to outlast the test on a fast machine.
    std::string ticks = "set 100 1\n";
    for (int i = 0; i < 20; ++i) ticks += "tick 1000000\n";
    return http(port, "POST", "/api/script", ticks);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const HttpAnswer second = http(port, "POST", "/api/script", "tick 1\n");
  EXPECT_EQ(second.status, 409);
  EXPECT_NE(second.body.find("a script is running"), std::string::npos) << second.body;

  // The tick period is 1/18 s: the answers and the pictures come within one
  // as a rule; a loaded machine may hold the process back now and then.
  const auto period = std::chrono::milliseconds(56);
  auto median = [](std::vector<Clock::duration> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  uint64_t last_ticks = 0;
  std::vector<Clock::duration> answers;
  for (int i = 0; i < 15; ++i) {
    const auto asked = Clock::now();
    const HttpAnswer stats = http(port, "GET", "/api/stats");
    answers.push_back(Clock::now() - asked);
    ASSERT_EQ(stats.status, 200);
    const uint64_t ticks = json::parse(stats.body)["ticks"];
    EXPECT_GT(ticks, last_ticks) << "the script is not ticking";
    last_ticks = ticks;
  }
  EXPECT_LT(median(answers), period);
  EXPECT_LT(*std::max_element(answers.begin(), answers.end()), 6 * period);
  std::vector<Clock::duration> gaps;
  for (auto last_picture = Clock::now(); gaps.size() < 40;) {
    bool binary = false;
    page.read(binary);
    if (!binary) continue;
    gaps.push_back(Clock::now() - last_picture);
    last_picture = Clock::now();
  }
  EXPECT_LE(median(gaps), period + std::chrono::milliseconds(5));
  EXPECT_LT(*std::max_element(gaps.begin(), gaps.end()), 6 * period);
  ASSERT_EQ(script.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the script ended too soon for the test";

  EXPECT_EQ(served.stop(SIGTERM), 0) << served.errors();
  const std::size_t said = served.stdout_tail().find("unloaded after ");
  ASSERT_NE(said, std::string::npos) << served.stdout_tail();
  const uint64_t ticks = std::stoull(served.stdout_tail().substr(said + 15));
  EXPECT_LT(ticks, 20000000u);
  EXPECT_FALSE(read_text(served.root() / "fueltotalizer1.dat").empty());

  const std::string recording = read_text(served.root() / "session.scn");
  EXPECT_NE(recording.find("\ntick 3\n"), std::string::npos) << recording;
  EXPECT_EQ(recording.find("render"), std::string::npos) << recording;
  EXPECT_EQ(recording.find("\ntick 5\n"), std::string::npos) << recording;
  // Not every line of the script ran; the replay below checks that the
  // recording holds exactly what did, the `tick` under way as far as it ran.
  std::size_t whole_lines = 0;
  for (std::size_t at = 0; (at = recording.find("tick 1000000\n", at)) != std::string::npos; ++at) {
    ++whole_lines;
  }
  EXPECT_LT(whole_lines, 20u) << recording;
  // Replayed, the session ends at the same tick.
  const std::string replay = (served.root() / "replay.txt").string();
  const std::string command = std::string(PANELHOST_BIN) + " --modules " + PANEL_MODULES_DIR +
                              " --root " + served.root().string() + " script " +
                              (served.root() / "session.scn").string() + " > " + replay;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream lines(replay);
  std::string line, last;
  while (std::getline(lines, line)) last = line;
  EXPECT_EQ(json::parse(last)["tick"], ticks) << last;
}

// A long set-up script given on the command line is stopped by SIGTERM at
// its next slice; the panel is unloaded and its stored files written.
TEST(Serve, SigtermStopsALongSetUpScript) {
  char pattern[] = "/tmp/serve_setup_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  std::ofstream(dir + "/setup.scn") << "tick 4294967295\n";
  Served served({dir + "/setup.scn"}, 0, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const auto stopped = Clock::now();
  EXPECT_EQ(served.stop(SIGTERM), 0) << served.errors();
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(3));
  EXPECT_NE(served.stdout_tail().find("unloaded after"), std::string::npos);
  EXPECT_FALSE(read_text(served.root() / "fueltotalizer1.dat").empty());
  fs::remove_all(dir);
}

// Values of the wrong type or range are refused to the one who sent them;
// the panel goes on, and nothing is recorded of them.
TEST(Serve, WrongValuesAreRefusedToTheirSender) {
  Served served;
  ASSERT_NE(served.port(), 0) << served.errors();
  const uint16_t port = served.port();
  for (const char* body :
       {R"({"step":1})", R"({"step":null})", R"({"step":"yes"})", R"({"pause":true,"speed":3})",
        R"({"speed":1.5})", R"({"night":0})", R"([1])"}) {
    EXPECT_EQ(http(port, "POST", "/api/control", body).status, 400) << body;
  }
  EXPECT_EQ(json::parse(http(port, "GET", "/api/layout").body)["state"]["paused"], false);
  Page page(port);
  Page other(port);
  for (const char* message :
       {R"({"type":"wheel","gauge":0,"x":1,"y":1,"up":1})", R"({"type":"control","step":1})",
        R"({"type":"press","gauge":0,"x":1e10,"y":1})", R"({"type":"token","token":5,"value":"x"})",
        R"({"type":"press","gauge":[],"x":1,"y":1})"}) {
    page.write(message);
    EXPECT_FALSE(page.read_type("error")["message"].get<std::string>().empty()) << message;
  }
  EXPECT_EQ(http(port, "GET", "/api/stats").status, 200);
  other.write(R"({"type":"hover","gauge":0,"x":1,"y":1})");
  EXPECT_EQ(other.read_type("hover")["gauge"], 0);  // the other page heard no error first
  const HttpAnswer page_answer = http(port, "GET", "/");
  EXPECT_NE(page_answer.headers.find("X-Frame-Options: DENY"), std::string::npos);
  EXPECT_NE(page_answer.headers.find("frame-ancestors 'none'"), std::string::npos);
  EXPECT_EQ(served.stop(SIGINT), 0);
}

// Out of descriptors, accept fails; the server says so, waits a little and
// answers again once connections close.
TEST(Serve, AcceptFailuresAreOutlived) {
#if defined(PANEL_SANITIZED)
  // The sanitizers check memory through descriptors of their own (a pipe),
  // and with none left they take good objects for bad ones.
  GTEST_SKIP() << "not under the sanitizers: they need descriptors of their own";
#endif
  Served served({}, 64);
  ASSERT_NE(served.port(), 0) << served.errors();
  std::vector<int> held;
  for (int i = 0; i < 100; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(served.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      held.push_back(fd);
    } else {
      close(fd);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(served.errors().find("cannot accept a connection"), std::string::npos);
  for (int fd : held) close(fd);
  HttpAnswer answer;
  for (auto until = Clock::now() + std::chrono::seconds(10);
       answer.status != 200 && Clock::now() < until;) {
    answer = http(served.port(), "GET", "/api/stats");
  }
  EXPECT_EQ(answer.status, 200) << "the server no longer answers: " << served.errors();
  EXPECT_EQ(served.stop(), 0);
}

// A recording that cannot be written is said at once, and serve ends
// with a failure.
TEST(Serve, ARecordingThatCannotBeWrittenIsSaid) {
  Served served({"--record", "/dev/full"});
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (served.errors().find("cannot write the recording") == std::string::npos &&
         Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(served.errors().find("cannot write the recording /dev/full"), std::string::npos);
  EXPECT_NE(served.stop(), 0);
}

// Large failing expectations, large distinct expressions and the trace read
// whole: resident memory stays under a bound, the trace answer too.
TEST(Serve, MemoryStaysBoundedWhateverIsPosted) {
  Served served;
  ASSERT_NE(served.port(), 0) << served.errors();
  const uint16_t port = served.port();
  const long before = served.resident_kb();
  const std::string text(200 * 1024, 'q');
  for (int i = 0; i < 300; ++i) {
    const std::string script =
        "expect text \"Vintra Fuel Panel\" 0 \"" + text + std::to_string(i) + "\"\n";
    ASSERT_EQ(http(port, "POST", "/api/script", script).status, 200);
  }
  // Expressions past the longest taken are refused; as many as are taken.
  EXPECT_EQ(http(port, "POST", "/api/script", "calc \"" + text + "\" 1\n").status, 400);
  for (int i = 0; i < 100; ++i) {
    std::string script;
    for (int k = 0; k < 41; ++k) {
      script += "calc \"(L:" + std::to_string(i * 41 + k) + std::string(1000, 'e') + ")\" 1\n";
    }
    http(port, "POST", "/api/script", script);
  }
  const HttpAnswer full = http(port, "POST", "/api/script", "calc \"(L:more)\" 1\n");
  EXPECT_NE(full.body.find("no more calc expressions"), std::string::npos) << full.body;
  const HttpAnswer trace = http(port, "GET", "/api/trace?since=0");
  EXPECT_EQ(trace.status, 200);
  EXPECT_LT(trace.body.size(), 5u << 20);
#if !defined(PANEL_SANITIZED)
  // (AddressSanitizer keeps freed memory aside, so resident memory says
  // nothing there.)
  const long after = served.resident_kb();
  EXPECT_LT(after - before, 96 * 1024)
      << "resident " << before << " kB before, " << after << " kB after";
  // The README's figures.
  std::printf("resident %ld kB before, %ld kB after; trace answer %zu bytes\n", before, after,
              trace.body.size());
#else
  (void)before;
#endif
  EXPECT_EQ(served.stop(), 0);
}

}  // namespace
