#include "http_server.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <cctype>
#include <exception>

namespace orvane::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* kBadTarget = "The request address could not be read";
constexpr const char* kInternal = "The request could not be completed";
constexpr const char* kBadAddress = "Listener address is not an IP address";

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

std::string error_json(int status, const std::string& message) {
  return "{\"status\":" + std::to_string(status) + ",\"code\":\"bad_request\",\"message\":\"" +
         message + "\",\"details\":\"\"}";
}

}  // namespace

std::optional<std::string> HttpRequest::query_value(const std::string& name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string HttpRequest::header(const std::string& name) const {
  auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

struct HttpListener::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  HttpHandler handler;
  ListenerOptions options;
  std::thread accept_thread;
  std::mutex mutex;
  std::condition_variable drained;
  std::set<int> open_sockets;
  size_t sessions = 0;
  std::atomic<bool> stopping{false};

  void serve(tcp::socket& socket);
  void accept_loop();
};

void HttpListener::State::serve(tcp::socket& socket) {
  int fd = socket.native_handle();
  set_timeouts(fd, options.idle_timeout_seconds);
  beast::error_code peer_error;
  std::string client_address = socket.remote_endpoint(peer_error).address().to_string();
  beast::flat_buffer buffer;
  while (!stopping) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(options.body_limit);
    parser.header_limit(64 * 1024);
    beast::error_code ec;
    http::read(socket, buffer, parser, ec);
    if (ec) break;
    auto& raw = parser.get();

    HttpResponse answer;
    HttpRequest request;
    request.client_address = client_address;
    request.method = std::string(raw.method_string());
    auto target = boost::urls::parse_origin_form(std::string_view(raw.target()));
    if (!target) {
      answer = HttpResponse{400, "application/json", {}, error_json(400, kBadTarget)};
    } else {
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
      try {
        answer = handler(request);
      } catch (const std::exception&) {
        answer = HttpResponse{500, "application/json", {}, error_json(500, kInternal)};
      }
    }

    http::response<http::string_body> reply{static_cast<http::status>(answer.status),
                                            raw.version()};
    reply.set(http::field::server, "orvane-service");
    if (!answer.content_type.empty()) reply.set(http::field::content_type, answer.content_type);
    for (const auto& [name, value] : answer.headers) reply.insert(name, value);
    reply.keep_alive(raw.keep_alive());
    reply.body() = std::move(answer.body);
    reply.prepare_payload();
    http::write(socket, reply, ec);
    if (ec || !reply.keep_alive()) break;
  }
  beast::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
}

void HttpListener::State::accept_loop() {
  while (!stopping) {
    tcp::socket socket(io);
    beast::error_code ec;
    acceptor.accept(socket, ec);
    if (stopping) break;
    if (ec) continue;
    std::unique_lock lock(mutex);
    if (sessions >= options.max_connections) {
      lock.unlock();
      socket.close(ec);
      continue;
    }
    ++sessions;
    int fd = socket.native_handle();
    open_sockets.insert(fd);
    lock.unlock();
    std::thread([this, fd, s = std::move(socket)]() mutable {
      serve(s);
      {
        // Out of the set before the descriptor closes, so stop() never touches a reused one.
        std::lock_guard guard(mutex);
        open_sockets.erase(fd);
      }
      beast::error_code closed;
      s.close(closed);
      std::lock_guard guard(mutex);
      --sessions;
      drained.notify_all();
    }).detach();
  }
}

Outcome<std::unique_ptr<HttpListener>> HttpListener::start(const ListenerOptions& options,
                                                           HttpHandler handler) {
  auto listener = bind(options, std::move(handler));
  if (listener) (*listener)->serve();
  return listener;
}

void HttpListener::serve() {
  if (state_->accept_thread.joinable() || state_->stopping) return;
  state_->accept_thread = std::thread([raw = state_.get()] { raw->accept_loop(); });
}

Outcome<std::unique_ptr<HttpListener>> HttpListener::bind(const ListenerOptions& options,
                                                          HttpHandler handler) {
  auto state = std::make_shared<State>();
  state->handler = std::move(handler);
  state->options = options;
  beast::error_code ec;
  auto address = asio::ip::make_address(options.address, ec);
  if (ec) return api_error(500, "listen_failed", kBadAddress, options.address);
  tcp::endpoint endpoint(address, options.port);
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) state->acceptor.bind(endpoint, ec);
  if (!ec) state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return api_error(500, "listen_failed", ec.message(), options.address);
  uint16_t port = state->acceptor.local_endpoint().port();
  return std::unique_ptr<HttpListener>(new HttpListener(state, port));
}

void HttpListener::stop() {
  if (!state_ || state_->stopping.exchange(true)) return;
  // shutdown() wakes the blocked accept(); then every open connection's read.
  ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
  if (state_->accept_thread.joinable()) state_->accept_thread.join();
  beast::error_code ignored;
  state_->acceptor.close(ignored);
  std::unique_lock lock(state_->mutex);
  for (int fd : state_->open_sockets) ::shutdown(fd, SHUT_RDWR);
  state_->drained.wait(lock, [&] { return state_->sessions == 0; });
}

HttpListener::~HttpListener() { stop(); }

}  // namespace orvane::service
