#include "http_session.hpp"

#include <algorithm>
#include <boost/url/parse.hpp>

#include "text.hpp"

namespace orvane::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// How long a closing connection may take to receive its last answer and end, so that the
// answer is read before the socket goes (closing with unread input would reset it).
constexpr std::chrono::milliseconds kCloseGrace{2000};
constexpr size_t kFirstRead = 4096;
// An oversized body up to this is read (and dropped) before the refusal; a larger one is
// refused at once.
constexpr uint64_t kOversizeReadLimit = 64ull * 1024 * 1024;
constexpr size_t kDiscardPiece = 64 * 1024;

// The request as the handlers see it, or nothing when its address cannot be read.
std::optional<HttpRequest> request_of(http::request<http::string_body>& raw,
                                      const std::string& client_address) {
  auto target = boost::urls::parse_origin_form(std::string_view(raw.target()));
  if (!target) return std::nullopt;
  HttpRequest request;
  request.client_address = client_address;
  request.method = std::string(raw.method_string());
  request.path = target->path();
  for (auto param : target->params()) {
    request.query.emplace_back(param.key, param.has_value ? param.value : std::string());
  }
  for (const auto& field : raw) {
    std::string name = lower(std::string(field.name_string()));
    auto [slot, fresh] = request.headers.emplace(name, std::string(field.value()));
    if (!fresh) slot->second += ", " + std::string(field.value());
  }
  request.body = std::move(raw.body());
  return request;
}

}  // namespace

HttpSession::HttpSession(SessionHost& host, tcp::socket socket, std::string address)
    : host_(host),
      socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      address_(std::move(address)) {}

HttpSession::~HttpSession() { host_.forget(*this); }

void HttpSession::arm(std::chrono::milliseconds limit) {
  uint64_t mine = ++deadline_;
  timed_out_ = false;
  timer_.expires_after(limit);
  timer_.async_wait([self = shared_from_this(), mine](const beast::error_code& ec) {
    if (ec || mine != self->deadline_) return;
    self->timed_out_ = true;
    beast::error_code ignored;
    if (self->closing_) {
      self->close_socket();
    } else {
      self->socket_.cancel(ignored);  // the waiting read ends and is answered as late
    }
  });
}

void HttpSession::disarm() {
  ++deadline_;
  timer_.cancel();
}

void HttpSession::start() {
  // Only the worker's send is a direct one; asynchronous operations are not affected.
  beast::error_code ignored;
  socket_.non_blocking(true, ignored);
  wait_for_request();
}

void HttpSession::wait_for_request() {
  host_.waiting(*this, true);
  if (buffer_.size() > 0) return read_header();  // the next request came with the last one
  arm(host_.limits().idle_limit);
  socket_.async_read_some(buffer_.prepare(kFirstRead),
                          [self = shared_from_this()](const beast::error_code& ec, size_t n) {
                            if (self->closing_) return;
                            if (ec) {
                              self->disarm();
                              // A kept-alive connection that stays quiet was answered already: it
                              // just ends.
                              if (self->timed_out_ && self->answered_) return self->finish(nullptr);
                              return self->read_failed(ec);
                            }
                            self->buffer_.commit(n);
                            self->read_header();
                          });
}

void HttpSession::read_header() {
  const auto& limits = host_.limits();
  parser_.emplace();
  parser_->header_limit(static_cast<uint32_t>(limits.header_limit));
  // The declared length is judged once the header is in (below), so that an oversized body
  // can still be read and answered; a chunked body meets the limit while it is read.
  parser_->body_limit(boost::none);
  arm(limits.header_deadline);
  http::async_read_header(socket_, buffer_, *parser_,
                          [self = shared_from_this()](const beast::error_code& ec, size_t) {
                            if (self->closing_) return;
                            self->disarm();
                            if (ec) return self->read_failed(ec);
                            self->header_read();
                          });
}

void HttpSession::header_read() {
  const auto& limits = host_.limits();
  auto length = parser_->content_length();
  if (length && *length > limits.body_limit) {
    version_ = parser_->get().version();
    parser_.reset();
    // Answered before the client has sent its body, the refusal would meet a client still
    // writing: the close resets the connection and the client never reads the answer. Up to
    // a bound the body is read and dropped first, so the client sees the error object.
    if (*length > kOversizeReadLimit) return finish(&kBodyTooLarge);
    return discard_body(*length);
  }
  parser_->body_limit(limits.body_limit);
  if (parser_->is_done()) return dispatch();
  read_body();
}

void HttpSession::discard_body(uint64_t left) {
  size_t held = static_cast<size_t>(std::min<uint64_t>(left, buffer_.size()));
  buffer_.consume(held);
  left -= held;
  if (left == 0) return finish(&kBodyTooLarge);
  discard_.resize(kDiscardPiece);
  arm(host_.limits().body_deadline);
  discard_more(left);
}

void HttpSession::discard_more(uint64_t left) {
  size_t piece = static_cast<size_t>(std::min<uint64_t>(left, discard_.size()));
  socket_.async_read_some(asio::buffer(discard_.data(), piece),
                          [self = shared_from_this(), left](const beast::error_code& ec, size_t n) {
                            if (self->closing_) return;
                            if (ec) {
                              self->disarm();
                              return self->read_failed(ec);
                            }
                            if (n < left) return self->discard_more(left - n);
                            self->disarm();
                            self->discard_ = {};
                            self->finish(&kBodyTooLarge);
                          });
}

void HttpSession::read_body() {
  arm(host_.limits().body_deadline);
  http::async_read(socket_, buffer_, *parser_,
                   [self = shared_from_this()](const beast::error_code& ec, size_t) {
                     if (self->closing_) return;
                     self->disarm();
                     if (ec) return self->read_failed(ec);
                     self->dispatch();
                   });
}

void HttpSession::read_failed(const beast::error_code& ec) {
  if (timed_out_) return finish(&kRequestTimeout);
  if (ec == http::error::header_limit) return finish(&kHeaderTooLarge);
  if (ec == http::error::body_limit) return finish(&kBodyTooLarge);
  if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
      ec.category() != http::make_error_code(http::error::end_of_stream).category()) {
    return finish(nullptr);  // the client went away, or the socket failed
  }
  finish(&kUnreadable);
}

void HttpSession::dispatch() {
  host_.waiting(*this, false);
  auto& raw = parser_->get();
  keep_alive_ = raw.keep_alive();
  version_ = raw.version();
  auto request = request_of(raw, address_);
  parser_.reset();
  if (!request) return write(refusal_response(kBadTarget));
  if (host_.at_once(*request)) return write(host_.answer(*request));
  asio::post(host_.workers(), [self = shared_from_this(), request = std::move(*request)]() mutable {
    if (self->shut_) return;
    self->send_from_worker(self->host_.answer(request));
  });
}

std::shared_ptr<http::response<http::string_body>> HttpSession::reply_for(
    HttpResponse answer) const {
  auto reply = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(answer.status), version_);
  reply->set(http::field::server, "orvane-service");
  if (!answer.content_type.empty()) reply->set(http::field::content_type, answer.content_type);
  for (const auto& [name, value] : answer.headers) reply->insert(name, value);
  reply->keep_alive(keep_alive_ && !host_.stopping());
  reply->body() = std::move(answer.body);
  reply->prepare_payload();
  return reply;
}

void HttpSession::write(HttpResponse answer) {
  if (closing_) return;  // shut while the handler ran
  reply_ = reply_for(std::move(answer));
  arm(host_.limits().body_deadline);
  http::async_write(
      socket_, *reply_,
      [self = shared_from_this()](const beast::error_code& ec, size_t) { self->written(ec); });
}

void HttpSession::send_from_worker(HttpResponse answer) {
  // The I/O thread leaves this session alone until the post below (no read, no timer is
  // pending while a handler runs), so the reply and its serializer are the worker's here.
  if (shut_) return;
  reply_ = reply_for(std::move(answer));
  serializer_ = std::make_shared<http::response_serializer<http::string_body>>(*reply_);
  beast::error_code ec;
  {
    std::lock_guard lock(socket_mutex_);
    if (shut_) return;
    while (!ec && !serializer_->is_done()) http::write_some(socket_, *serializer_, ec);
  }
  auto io = socket_.get_executor();
  // The session goes back whole to the I/O thread, the only one that may end it (its end
  // updates the listener's bookkeeping).
  asio::post(io, [self = shared_from_this(), ec] { self->sent_from_worker(ec); });
}

void HttpSession::sent_from_worker(const beast::error_code& ec) {
  if (closing_) return;  // shut after the send
  if (ec != asio::error::would_block && ec != asio::error::try_again) return written(ec);
  arm(host_.limits().body_deadline);
  http::async_write(socket_, *serializer_,
                    [self = shared_from_this()](const beast::error_code& failed, size_t) {
                      self->written(failed);
                    });
}

void HttpSession::written(const beast::error_code& ec) {
  if (closing_) return;
  disarm();
  bool again = !ec && reply_->keep_alive();
  serializer_.reset();
  reply_.reset();
  answered_ = true;
  if (!again) return finish(nullptr);
  wait_for_request();
}

void HttpSession::refuse(const Refusal& refusal) {
  if (closing_) return;
  beast::error_code ignored;
  socket_.cancel(ignored);  // a pending read ends; its handler sees closing_ and leaves
  finish(&refusal);
}

void HttpSession::finish(const Refusal* refusal) {
  if (closing_) return;
  closing_ = true;
  host_.released(*this);
  arm(kCloseGrace);
  if (!refusal) return linger();
  HttpResponse answer = refusal_response(*refusal);
  reply_ = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(answer.status), version_);
  reply_->set(http::field::server, "orvane-service");
  reply_->set(http::field::content_type, answer.content_type);
  reply_->keep_alive(false);
  reply_->body() = std::move(answer.body);
  reply_->prepare_payload();
  http::async_write(socket_, *reply_,
                    [self = shared_from_this()](const beast::error_code& ec, size_t) {
                      if (ec) return self->close_socket();
                      self->linger();
                    });
}

// Sends the end of the stream, then reads whatever the client still sends until it closes
// too (or the grace passes), so the last answer reaches it.
void HttpSession::linger() {
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  drain();
}

void HttpSession::drain() {
  socket_.async_read_some(asio::buffer(drain_),
                          [self = shared_from_this()](const beast::error_code& ec, size_t) {
                            if (ec) return self->close_socket();
                            self->drain();
                          });
}

void HttpSession::close_socket() {
  disarm();
  beast::error_code ignored;
  socket_.close(ignored);
}

void HttpSession::shut() {
  std::lock_guard lock(socket_mutex_);
  shut_ = true;
  if (!closing_) {
    closing_ = true;
    host_.released(*this);
  }
  close_socket();
}

}  // namespace orvane::service
