#include "host/serve/server.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "host/panel/panel_config.h"
#include "host/serve/live_panel.h"
#include "host/serve/sessions.h"

namespace panelhost::serve {
namespace {

// After a failed accept (no descriptors left, say) the server waits this
// long before it accepts again.
constexpr std::chrono::milliseconds kAcceptRetry{100};

// The access token of a server listening beyond loopback: 128 random bits
// from the kernel, as 32 hex digits. Empty when the kernel gives none.
std::string make_token() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// Compares every byte whatever the first difference, so that the time a
// request takes says nothing of how much of a guessed token was right.
bool same_token(std::string_view given, std::string_view token) {
  unsigned diff = given.size() == token.size() ? 0u : 1u;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= g ^ static_cast<unsigned char>(token[i]);
  }
  return diff == 0;
}

// The value of one cookie of a Cookie header, or empty.
std::string_view cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    std::string_view pair = header.substr(0, semi);
    header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
  }
  return {};
}

// The value of a query parameter, taken as it is written (tokens are hex).
std::string_view query_parameter(std::string_view target, std::string_view name) {
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
  }
  return {};
}

class Server : public PageSink, public SessionOwner {
 public:
  Server(net::io_context& ioc, Host& host, const PanelConfig& config)
      : ioc_(ioc),
        acceptor_(ioc),
        accept_timer_(ioc),
        timer_(ioc),
        signals_(ioc, SIGINT, SIGTERM),
        live_(host, config, *this) {}

  LivePanel& live() { return live_; }

  // On 127.0.0.1 without an address; on that address with an access token.
  bool listen(const std::string& address, uint16_t port, std::string& error) {
    beast::error_code ec;
    net::ip::address ip = net::ip::make_address("127.0.0.1");
    if (!address.empty()) {
      ip = net::ip::make_address(address, ec);
      if (ec) {
        error = "--listen takes an IP address of this machine, not '" + address + "'";
        return false;
      }
      // Every address at once would leave the Host check nothing to hold to.
      if (ip.is_unspecified()) {
        error = "--listen takes one address of this machine, not " + address + " (all of them)";
        return false;
      }
      token_ = make_token();
      if (token_.empty()) {
        error = "cannot make an access token: the kernel gives no random bytes";
        return false;
      }
    }
    const tcp::endpoint endpoint(ip, port);
    host_name_ = ip.is_v6() ? "[" + ip.to_string() + "]" : ip.to_string();
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
      error = "cannot listen on " + host_name_ + ":" + std::to_string(port) + ": " + ec.message();
      return false;
    }
    port_ = acceptor_.local_endpoint().port();
    cookie_name_ = "panelhost_token_" + std::to_string(port_);
    return true;
  }
  uint16_t port() const { return port_; }
  // The page's address, with the access token when there is one.
  std::string address() const {
    std::string url = "http://" + host_name_ + ":" + std::to_string(port_) + "/";
    if (!token_.empty()) url += "?token=" + token_;
    return url;
  }

  void run() {
    accept();
    signals_.async_wait([this](beast::error_code, int) { stop(); });
    next_tick_ = std::chrono::steady_clock::now();
    schedule_tick();
    if (live_.script_running()) run_script_slices();  // the set-up script
    ioc_.run();
  }

  void stop() {
    beast::error_code ec;
    acceptor_.close(ec);
    accept_timer_.cancel();
    timer_.cancel();
    for (auto& page : pages_) {
      if (auto p = page.lock()) p->close();
    }
    ioc_.stop();
  }

  // ---- PageSink ----
  void send_text(std::shared_ptr<const std::string> message) override { broadcast(message, false); }
  void send_binary(std::shared_ptr<const std::string> message) override {
    broadcast(message, true);
  }

  void add_page(const std::shared_ptr<PageSession>& page) override {
    pages_.push_back(page);
    for (auto& message : live_.welcome()) page->send(message, message->front() != '{');
  }
  void page_closed(PageSession* page) override {
    live_.on_page_closed(page);
    std::erase_if(pages_, [page](const std::weak_ptr<PageSession>& p) {
      auto locked = p.lock();
      return !locked || locked.get() == page;
    });
  }
  void page_message(PageSession& page, const std::string& text, bool binary) override {
    live_.set_current_page(&page);
    PageReply reply;
    if (binary) {
      reply.message = Json{{"type", "error"}, {"message", "binary messages are not taken"}};
    } else {
      try {
        reply = live_.on_page_message(text);
      } catch (const nlohmann::json::exception& e) {
        // A message the checks let through by mistake: that page is told.
        reply.message =
            Json{{"type", "error"}, {"message", std::string("bad message: ") + e.what()}};
      }
    }
    live_.set_current_page(nullptr);
    if (reply.message) {
      page.send(std::make_shared<const std::string>(
                    reply.message->dump(-1, ' ', false, Json::error_handler_t::replace)),
                false);
    }
    if (reply.changed) live_.publish();
  }

  // Only requests addressed to this server by a page it served (or by a
  // client that is not a browser page) are taken: another site open in the
  // browser must not work the panel or run scripts on it.
  bool allowed(const Request& request) const {
    const std::string port = std::to_string(port_);
    const std::string_view host = request[http::field::host];
    const std::string_view origin = request[http::field::origin];
    if (!token_.empty()) {
      // Listening on an address of its own: that address only.
      const std::string self = host_name_ + ":" + port;
      return host == self && (origin.empty() || origin == "http://" + self);
    }
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) return false;
    return origin.empty() || origin == "http://127.0.0.1:" + port ||
           origin == "http://localhost:" + port;
  }

  // With an access token, a request carries it in the address (?token=), in
  // the cookie the page got with it, or as a bearer token.
  bool authorized(const Request& request) const {
    if (token_.empty()) return true;
    std::string_view given = query_parameter(request.target(), "token");
    if (given.empty()) given = cookie_value(request[http::field::cookie], cookie_name_);
    if (given.empty()) {
      const std::string_view auth = request[http::field::authorization];
      if (auth.starts_with("Bearer ")) given = auth.substr(7);
    }
    return same_token(given, token_);
  }
  bool token_in_address(const Request& request) const {
    return !token_.empty() && same_token(query_parameter(request.target(), "token"), token_);
  }

  // Every request: the access token and the Host and Origin checks first,
  // then the live panel's routes.
  void take(Request request, const std::shared_ptr<HttpSession>& session) override {
    if (!authorized(request)) {
      Response res = to_http(request, fail(401,
                                           "this panel takes requests with its access token "
                                           "only: open the address panelhost serve printed"));
      res.set(http::field::www_authenticate, "Bearer");
      session->respond(std::move(res));
      return;
    }
    if (!allowed(request)) {
      session->respond(
          to_http(request, fail(403, "requests come from the panel's own page on " + host_name_)));
      return;
    }
    const unsigned version = request.version();
    const bool keep_alive = request.keep_alive();
    LivePanel::HttpRequest asked{.method = request.method_string(),
                                 .target = request.target(),
                                 .body = request.body(),
                                 .upgrade = websocket::is_upgrade(request),
                                 .done = [session, version, keep_alive](ApiResponse r) {
                                   session->respond(json_response(version, keep_alive, r));
                                 }};
    ApiResponse r;
    try {
      r = live_.answer(asked);
    } catch (const nlohmann::json::exception& e) {
      r = fail(400, std::string("bad request: ") + e.what());
    }
    switch (r.then) {
      case ApiResponse::Then::Later:
        run_script_slices();
        return;
      case ApiResponse::Then::OpenPage:
        session->open_page(std::move(request));
        return;
      case ApiResponse::Then::Send:
        break;
    }
    live_.publish();
    session->respond(to_http(request, r));
  }

  // An answer as HTTP, with the headers every answer has. The page opened at
  // its address gets the token as a cookie, so that its styles, scripts,
  // pictures and WebSocket carry it too.
  Response to_http(const Request& request, const ApiResponse& r) const {
    Response res{static_cast<http::status>(r.status), request.version()};
    set_common_headers(res);
    res.keep_alive(request.keep_alive());
    if (r.content_type.empty()) {
      res.set(http::field::content_type, "application/json");
      res.body() = r.body.dump(-1, ' ', false, Json::error_handler_t::replace);
    } else {
      res.set(http::field::content_type, r.content_type);
      res.body() = r.bytes;
    }
    if (token_in_address(request)) {
      res.set(http::field::set_cookie,
              cookie_name_ + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
      res.set("Referrer-Policy", "no-referrer");
    }
    res.prepare_payload();
    return res;
  }

  // A posted script's answer, when it ends.
  static Response json_response(unsigned version, bool keep_alive, const ApiResponse& r) {
    Response res{static_cast<http::status>(r.status), version};
    set_common_headers(res);
    res.keep_alive(keep_alive);
    res.set(http::field::content_type, "application/json");
    res.body() = r.body.dump(-1, ' ', false, Json::error_handler_t::replace);
    res.prepare_payload();
    return res;
  }

  void run_script_slices() {
    net::post(ioc_, [this] {
      if (!live_.script_running()) return;
      live_.script_slice();
      if (live_.script_running()) run_script_slices();
    });
  }

 private:
  void accept() {
    acceptor_.async_accept(ioc_, [this](beast::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;  // closed
      if (ec) {
        // Out of descriptors or memory, or a connection reset before it was
        // taken: said, and tried again shortly, when some may be free.
        std::cerr << "panelhost serve: cannot accept a connection: " << ec.message()
                  << "; trying again\n";
        accept_timer_.expires_after(kAcceptRetry);
        accept_timer_.async_wait([this](beast::error_code waited) {
          if (!waited) accept();
        });
        return;
      }
      socket.set_option(tcp::no_delay(true), ec);
      std::make_shared<HttpSession>(std::move(socket), *this)->read();
      accept();
    });
  }

  void schedule_tick() {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(live_.tick_period_seconds()));
    next_tick_ += period;
    const auto now = std::chrono::steady_clock::now();
    // Behind by more than a few ticks (a long script, a stopped process):
    // carry on from now rather than run the missed ticks in a burst.
    if (now - next_tick_ > 4 * period) next_tick_ = now;
    timer_.expires_at(next_tick_);
    timer_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      live_.on_timer();
      schedule_tick();
    });
  }

  void broadcast(const std::shared_ptr<const std::string>& message, bool binary) {
    for (auto& page : pages_) {
      if (auto p = page.lock()) p->send(message, binary);
    }
  }

  net::io_context& ioc_;
  tcp::acceptor acceptor_;
  net::steady_timer accept_timer_;
  net::steady_timer timer_;
  net::signal_set signals_;
  LivePanel live_;
  std::vector<std::weak_ptr<PageSession>> pages_;
  uint16_t port_ = 0;
  std::string host_name_ = "127.0.0.1";
  std::string token_;  // empty on loopback; never written anywhere but the page's address
  std::string cookie_name_;
  std::chrono::steady_clock::time_point next_tick_;
};

}  // namespace

ExitStatus serve(Host& host, const ServeOptions& options) {
  PanelConfig config;
  std::string error;
  // Read as `run` and `render` read it: errors as FILE:LINE, and the
  // windows' background pictures found beside the file.
  if (!read_panel_config(options.panel_file, config, error)) {
    std::cerr << error << '\n';
    return kExitMalformed;
  }
  for (const std::string& warning : config.warnings) std::cerr << warning << '\n';
  std::string script;
  if (!options.script_file.empty()) {
    std::ifstream in(options.script_file);
    if (!in) {
      std::cerr << "cannot read script " << options.script_file << '\n';
      return kExitMalformed;
    }
    script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Ctrl-C and SIGTERM are taken by the server's signal set, so the panel is
  // unloaded properly.
  net::io_context ioc{1};
  Server server(ioc, host, config);
  if (!options.record_file.empty() && !server.live().record_to(options.record_file, error)) {
    std::cerr << error << '\n';
    return kExitMalformed;
  }
  ExitStatus status = kExitPassed;
  // The address is given once the set-up script has run: from then on the
  // panel is what the script made it. A script that stops on a line it
  // cannot run ends the server; Ctrl-C and SIGTERM stop it at its next slice.
  auto ready = [&server] { std::cout << "panelhost serve: " << server.address() << std::endl; };
  LivePanel::ScriptDone set_up;
  if (!script.empty()) {
    set_up = [&](ApiResponse r) {
      if (r.body["status"] == kExitMalformed) {
        const auto it = r.body.find("error");
        std::cerr << (it != r.body.end() && it->is_string() ? it->get<std::string>()
                                                            : std::string("the script stopped"))
                  << '\n';
        status = kExitMalformed;
        server.stop();
      } else {
        ready();
      }
    };
  }
  if (!server.listen(options.listen, options.port, error) ||
      !server.live().start(script, error, set_up)) {
    std::cerr << error << '\n';
    server.live().finish();
    return kExitMalformed;
  }
  if (script.empty()) ready();
  try {
    server.run();
  } catch (const std::exception& e) {
    // Whatever went wrong, the panel is unloaded so that the gauges write
    // their stored files, and the reason is said.
    std::cerr << "panelhost serve: stopped by an error: " << e.what() << '\n';
    status = kExitMalformed;
  }
  server.live().finish();
  std::cout << "panelhost serve: panel unloaded after " << server.live().ticks_run() << " ticks"
            << std::endl;
  if (server.live().recording_failed()) {
    std::cerr << "panelhost serve: the recording " << options.record_file
              << " is incomplete: it could not all be written\n";
    status = kExitMalformed;
  }
  return status;
}

}  // namespace panelhost::serve
