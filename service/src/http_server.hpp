// A small HTTP/1.1 server over Boost.Beast: one thread per connection (bounded in number),
// blocking reads with socket time-outs, keep-alive, and one handler function per listener.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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

struct ListenerOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port, read back with port()
  size_t max_connections = 512;
  size_t body_limit = 32 * 1024 * 1024;
  int idle_timeout_seconds = 30;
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
  // Stops accepting, ends open connections and waits for their threads.
  void stop();

 private:
  struct State;
  explicit HttpListener(std::shared_ptr<State> state, uint16_t port)
      : state_(std::move(state)), port_(port) {}
  std::shared_ptr<State> state_;
  uint16_t port_;
};

}  // namespace orvane::service
