// One client connection of a listener. It waits for each request under the listener's
// deadlines (its own timer cancels the read, so a late client is still answered), hands the
// whole request to a worker, writes the answer and waits for the next request while the
// client keeps the connection. Everything but the handler runs on the listener's I/O thread,
// except that the worker sends what of its answer the socket takes at once: the answer then
// reaches the client without waiting for the I/O thread's turn, which only sends the rest
// (under the deadline) and waits for the next request.
#pragma once

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http_refusal.hpp"
#include "http_server.hpp"

namespace orvane::service {

class HttpSession;

// What a session needs of its listener. Every call but answer() comes on the I/O thread.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual const ConnectionLimits& limits() const = 0;
  virtual boost::asio::thread_pool& workers() = 0;
  virtual bool stopping() const = 0;
  // Runs the handler (on a worker thread, or on the I/O thread for an at_once request);
  // never throws.
  virtual HttpResponse answer(const HttpRequest& request) = 0;
  // The request is answered at once on the I/O thread rather than queued for a worker.
  virtual bool at_once(const HttpRequest& request) const = 0;
  // The session is (or is no longer) waiting on its client, and may be made to give way.
  virtual void waiting(HttpSession& session, bool waits) = 0;
  // The session is closing and no longer counts against the caps.
  virtual void released(HttpSession& session) = 0;
  // The session is gone.
  virtual void forget(HttpSession& session) = 0;
};

// The listener's bookkeeping of one session, kept by the host.
struct SessionSlot {
  bool counted = false;
  bool waiting = false;
  std::list<HttpSession*>::iterator waiting_at;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(SessionHost& host, boost::asio::ip::tcp::socket socket, std::string address);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  const std::string& address() const { return address_; }
  SessionSlot slot;

  void start();
  // Answers the refusal (instead of whatever was under way) and closes.
  void refuse(const Refusal& refusal);
  // Closes at once (the listener stops).
  void shut();

 private:
  void wait_for_request();
  void read_header();
  void header_read();
  void discard_body(uint64_t left);
  void discard_more(uint64_t left);
  void read_body();
  void read_failed(const boost::beast::error_code& ec);
  void dispatch();
  std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> reply_for(
      HttpResponse answer) const;
  void write(HttpResponse answer);
  // On the worker: sends the answer as far as the socket takes it without waiting.
  void send_from_worker(HttpResponse answer);
  // Back on the I/O thread: the rest of the answer, then the next request.
  void sent_from_worker(const boost::beast::error_code& ec);
  void written(const boost::beast::error_code& ec);
  void finish(const Refusal* refusal);
  void linger();
  void drain();
  void close_socket();
  void arm(std::chrono::milliseconds limit);
  void disarm();

  SessionHost& host_;
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  std::string address_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> reply_;
  std::shared_ptr<boost::beast::http::response_serializer<boost::beast::http::string_body>>
      serializer_;
  // Held by the worker while it sends, and by shut() while it closes: the listener's stop is
  // the one thing that may touch the socket while a worker has it.
  std::mutex socket_mutex_;
  std::array<char, 4096> drain_{};
  std::vector<char> discard_;  // where an oversized body is read to, only while it is

  uint64_t deadline_ = 0;  // which armed deadline is current
  bool timed_out_ = false;
  bool answered_ = false;  // at least one answer went out on this connection
  bool closing_ = false;
  bool keep_alive_ = false;
  unsigned version_ = 11;
  std::atomic<bool> shut_{false};  // read by the worker: skip the handler of a shut session
};

}  // namespace orvane::service
