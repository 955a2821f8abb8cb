// The live server's connections: an HTTP session reads requests and writes
// the answers the server gives it; one that asks for /ws becomes a page
// session, a WebSocket carrying the page's messages one way and the panel's
// pictures and records the other. The listener (server.cpp) accepts them and
// takes each request to the live panel's routes (LivePanel::kRoutes).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "host/serve/live_panel.h"

namespace panelhost::serve {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// A page that falls this many messages (or LivePanel::kMaxQueuedBytes)
// behind is disconnected rather than kept in memory without end.
constexpr std::size_t kMaxQueuedMessages = 1024;

// Every answer: not to be kept, not to be framed by another site, and the
// page runs only its own scripts and styles.
template <typename Response>
void set_common_headers(Response& res) {
  namespace http = boost::beast::http;
  res.set(http::field::server, "panelhost");
  res.set(http::field::cache_control, "no-store");
  res.set("X-Frame-Options", "DENY");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Content-Security-Policy",
          "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
          "media-src 'self' blob:; connect-src 'self'; object-src 'none'; base-uri 'none'; "
          "form-action 'none'; frame-ancestors 'none'");
}

class PageSession;
class HttpSession;

// What a session asks of the server that accepted it.
class SessionOwner {
 public:
  // A request read whole: the server answers it through the session, later
  // (a posted script), or makes the session the page's WebSocket.
  virtual void take(Request request, const std::shared_ptr<HttpSession>& session) = 0;
  virtual void add_page(const std::shared_ptr<PageSession>& page) = 0;
  virtual void page_closed(PageSession* page) = 0;
  virtual void page_message(PageSession& page, const std::string& text, bool binary) = 0;

 protected:
  ~SessionOwner() = default;
};

class PageSession : public std::enable_shared_from_this<PageSession> {
 public:
  PageSession(tcp::socket&& socket, SessionOwner& server)
      : ws_(std::move(socket)), server_(server) {}
  void start(Request request);
  void send(std::shared_ptr<const std::string> message, bool binary);
  void close();

 private:
  void read();
  void write_next();

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::pair<std::shared_ptr<const std::string>, bool>> queue_;
  std::size_t queued_bytes_ = 0;
  SessionOwner& server_;
  bool open_ = false;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, SessionOwner& server)
      : stream_(std::move(socket)), server_(server) {}
  void read();
  // Writes an answer, then reads the next request.
  void respond(Response res);
  // Hands the connection to a page session, which accepts the WebSocket
  // `request` asked for.
  void open_page(Request request);

 private:
  void on_read(beast::error_code ec);

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  SessionOwner& server_;
};

}  // namespace panelhost::serve
