// The HTTP session: requests read one after another on a connection, each
// taken by the server; the answer to a WebSocket upgrade to /ws hands the
// connection to a page session.
#include "host/serve/sessions.h"

namespace panelhost::serve {

void HttpSession::read() {
  parser_.emplace();
  parser_->header_limit(16 * 1024);
  parser_->body_limit(LivePanel::kMaxScript + 1024);
  stream_.expires_after(std::chrono::seconds(60));
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
}

void HttpSession::on_read(beast::error_code ec) {
  if (ec == http::error::body_limit || ec == http::error::header_limit) {
    Response res{http::status::payload_too_large, 11};
    set_common_headers(res);
    res.set(http::field::content_type, "application/json");
    res.body() = R"({"error":"request too large"})";
    res.keep_alive(false);
    res.prepare_payload();
    respond(std::move(res));
    return;
  }
  if (ec) return;  // end of stream, timeout or a broken request: the connection closes
  server_.take(parser_->release(), shared_from_this());
}

void HttpSession::open_page(Request request) {
  stream_.expires_never();
  std::make_shared<PageSession>(stream_.release_socket(), server_)->start(std::move(request));
}

void HttpSession::respond(Response res) {
  // A script's answer may come long after the request was read.
  stream_.expires_after(std::chrono::seconds(60));
  auto message = std::make_shared<Response>(std::move(res));
  http::async_write(stream_, *message,
                    [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
                      if (ec || message->need_eof()) {
                        beast::error_code ignored;
                        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                        return;
                      }
                      self->read();
                    });
}

}  // namespace panelhost::serve
