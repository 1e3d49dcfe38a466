// A small HTTP/1.1 server over Boost.Beast. One thread reads and writes every connection
// asynchronously, each wait under a deadline, so a client that sends nothing, or sends
// slowly, holds only its socket; a fixed set of worker threads runs the handler, which may
// block on the database. Every refusal (a deadline passed, too many connections, a request
// too large) is answered as an error object before the connection closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "outcome.hpp"

namespace orvane::service {

struct HttpRequest {
  std::string method;                                      // upper case, as sent
  std::string path;                                        // percent-decoded, without query
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::map<std::string, std::string> headers;              // names in lower case
  std::string body;
  std::string client_address;  // the peer's IP address as text

  std::optional<std::string> query_value(const std::string& name) const;
  std::string header(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// What a listener holds every connection to.
struct ConnectionLimits {
  // Open at once. A newcomer beyond it takes the place of the connection that has waited
  // longest for (the rest of) its request; only when every one is busy is it refused.
  size_t max_connections = 512;
  size_t max_per_address = 64;  // open at once from one client address; 0: no cap
  size_t header_limit = 64 * 1024;
  size_t body_limit = 32 * 1024 * 1024;
  // Waiting for a request's first byte: on a new connection and between kept-alive requests.
  std::chrono::milliseconds idle_limit{30000};
  // From a request's first byte to the end of its header.
  std::chrono::milliseconds header_deadline{10000};
  // Reading the body after the header; writing the answer has the same bound.
  std::chrono::milliseconds body_deadline{60000};
  size_t workers = 32;  // requests handled at once; the others queue for a worker
};

struct ListenerOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port, read back with port()
  ConnectionLimits limits;
  // Requests this says yes to are answered by the I/O thread itself instead of a worker, so
  // that they are never queued behind handlers that block (on the database, or on the password
  // hashes' bound). Only for answers that take no time and wait on nothing.
  std::function<bool(const HttpRequest&)> at_once;
};

class HttpListener {
 public:
  static Outcome<std::unique_ptr<HttpListener>> start(const ListenerOptions& options,
                                                      HttpHandler handler);
  // Binds the port without accepting yet (so the port can be known before the handler's
  // settings are complete); serve() starts accepting.
  static Outcome<std::unique_ptr<HttpListener>> bind(const ListenerOptions& options,
                                                     HttpHandler handler);
  void serve();
  ~HttpListener();
  uint16_t port() const { return port_; }
  // Stops accepting, lets running handlers finish, closes every connection and waits.
  void stop();

  struct State;

 private:
  explicit HttpListener(std::shared_ptr<State> state, uint16_t port)
      : state_(std::move(state)), port_(port) {}
  std::shared_ptr<State> state_;
  uint16_t port_;
};

}  // namespace orvane::service
