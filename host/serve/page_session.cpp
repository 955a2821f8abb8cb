// The page session: one WebSocket to a page.
#include "host/serve/sessions.h"

namespace panelhost::serve {

void PageSession::start(Request request) {
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(1 << 20);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    // Set before add_page, which sends the welcome messages through send: that drops messages
    // while open_ is false.
    self->open_ = true;
    self->server_.add_page(self);
    self->read();
  });
}

void PageSession::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->open_ = false;
      self->server_.page_closed(self.get());
      return;
    }
    const std::string text = beast::buffers_to_string(self->buffer_.data());
    // Emptied before the next read, which would otherwise append its message to this one.
    self->buffer_.consume(self->buffer_.size());
    self->server_.page_message(*self, text, !self->ws_.got_text());
    self->read();
  });
}

void PageSession::send(std::shared_ptr<const std::string> message, bool binary) {
  if (!open_) return;
  // A page that takes messages too slowly is disconnected instead of letting its queue grow.
  if (queue_.size() >= kMaxQueuedMessages ||
      queued_bytes_ + message->size() > LivePanel::kMaxQueuedBytes) {
    close();
    return;
  }
  queued_bytes_ += message->size();
  queue_.emplace_back(std::move(message), binary);
  // Beast allows one write at a time: a size of 1 means none is running, otherwise the running
  // write's handler gets to this message in turn.
  if (queue_.size() == 1) write_next();
}

void PageSession::write_next() {
  ws_.binary(queue_.front().second);
  // The message stays at the front until the write ends, because the buffer only points into its
  // string.
  ws_.async_write(net::buffer(*queue_.front().first),
                  [self = shared_from_this()](beast::error_code ec, std::size_t) {
                    if (ec) {
                      self->open_ = false;
                      self->queue_.clear();
                      self->queued_bytes_ = 0;
                      return;
                    }
                    self->queued_bytes_ -= self->queue_.front().first->size();
                    self->queue_.pop_front();
                    if (!self->queue_.empty()) self->write_next();
                  });
}

// Closes the socket without a WebSocket closing handshake. The pending read then fails and its
// handler calls page_closed later, so the server's page list does not change while a broadcast
// walks it.
void PageSession::close() {
  if (!open_) return;
  open_ = false;
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().close(ec);
}

}  // namespace panelhost::serve
