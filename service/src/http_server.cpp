/*
 * Runs the listener: bind() opens the socket and starts one I/O thread and a worker pool, serve()
 * posts the first accept to that thread, and each accepted socket becomes a session counted
 * against the caps kept in State. Sessions report back through the SessionHost calls (waiting,
 * released, forget), which run on the I/O thread, so the counts, the per-address map and the
 * waiting queue need no lock. stop() first closes the acceptor and every session on the I/O thread
 * and waits for that. Only then does it join the workers and, last, the I/O thread.
 */
#include "http_server.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <exception>
#include <future>
#include <list>
#include <set>
#include <thread>

#include "http_refusal.hpp"
#include "http_session.hpp"

namespace orvane::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* kBadAddress = "Listener address is not an IP address";
// After accept() failed for want of descriptors, wait this long before the next try.
constexpr std::chrono::milliseconds kAcceptPause{100};

}  // namespace

// Scans the decoded pairs in order and returns the first match, so for ?a=1&a=2 query_value("a")
// gives "1"; a name not present gives nullopt.
std::optional<std::string> HttpRequest::query_value(const std::string& name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Looks the name up exactly as given; stored names are lower case, so a mixed-case name finds
// nothing and yields an empty string, the same as an absent header.
std::string HttpRequest::header(const std::string& name) const {
  auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

// The listener: accepts on the I/O thread and keeps the count of connections, per address
// and in all, and the queue of those waiting on their clients, oldest first. Only the I/O
// thread touches the bookkeeping.
struct HttpListener::State : SessionHost {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::steady_timer accept_pause{io};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  std::thread io_thread;
  std::unique_ptr<asio::thread_pool> pool;
  HttpHandler handler;
  ListenerOptions options;
  // Atomic because workers read it through stopping() when building replies, while stop() sets it
  // from the caller's thread.
  std::atomic<bool> stopping_{false};
  // Only the task serve() posts to the I/O thread reads or sets this, so repeated serve() calls
  // start a single accept chain.
  bool accepting = false;

  // Raw pointers to every live session, including refused ones; each session's destructor removes
  // its own entry through forget().
  std::set<HttpSession*> sessions;
  // Sessions holding a slot (slot.counted set), compared with max_connections in admit().
  size_t counted = 0;
  // An entry is erased when its count reaches zero, so the map holds only addresses that still
  // have counted connections.
  std::map<std::string, size_t> per_address;
  // Counted sessions now waiting on their client, oldest at the front; each keeps its node's
  // iterator in slot.waiting_at so it can leave without a search.
  std::list<HttpSession*> waiting_queue;

  const ConnectionLimits& limits() const override { return options.limits; }
  asio::thread_pool& workers() override { return *pool; }
  bool stopping() const override { return stopping_; }

  bool at_once(const HttpRequest& request) const override {
    return options.at_once && options.at_once(request);
  }

  HttpResponse answer(const HttpRequest& request) override {
    try {
      return handler(request);
    } catch (const std::exception&) {
      return refusal_response(kInternal);
    }
  }

  // Repeats and uncounted sessions are ignored, so a session is queued at most once and only while
  // it holds a slot; erasing other list nodes leaves its stored iterator valid.
  void waiting(HttpSession& session, bool waits) override {
    if (session.slot.waiting == waits || !session.slot.counted) return;
    session.slot.waiting = waits;
    if (waits) {
      session.slot.waiting_at = waiting_queue.insert(waiting_queue.end(), &session);
    } else {
      waiting_queue.erase(session.slot.waiting_at);
    }
  }

  // Guarded by slot.counted, so a session released by finish() and again through forget() gives
  // back its slot once.
  void released(HttpSession& session) override {
    if (!session.slot.counted) return;
    waiting(session, false);
    session.slot.counted = false;
    --counted;
    auto at = per_address.find(session.address());
    if (at != per_address.end() && --at->second == 0) per_address.erase(at);
  }

  // Runs from the session's destructor; releasing first covers a session that was counted but
  // never reached finish().
  void forget(HttpSession& session) override {
    released(session);
    sessions.erase(&session);
  }

  // Each completed accept queues the next, so at most one accept is pending; an aborted accept
  // (the acceptor closed by stop) ends the chain.
  void accept_next() {
    acceptor.async_accept([this](const beast::error_code& ec, tcp::socket socket) {
      if (stopping_ || ec == asio::error::operation_aborted) return;
      if (!ec) {
        admit(std::move(socket));
        return accept_next();
      }
      // Out of descriptors (or another passing failure): pause, so as not to spin.
      accept_pause.expires_after(kAcceptPause);
      accept_pause.async_wait([this](const beast::error_code& waited) {
        if (!waited && !stopping_) accept_next();
      });
    });
  }

  // A peer whose address can't be read is dropped before it counts; the socket closes as it leaves
  // scope.
  void admit(tcp::socket socket) {
    beast::error_code ec;
    auto peer = socket.remote_endpoint(ec);
    if (ec) return;  // already gone
    auto session =
        std::make_shared<HttpSession>(*this, std::move(socket), peer.address().to_string());
    // Inserted before the checks so that a refused session is also shut on stop and forgotten by
    // its destructor.
    sessions.insert(session.get());
    const auto& limit = options.limits;
    // With max_per_address 64 and 64 already open from that address, the 65th is refused with 429
    // before it touches the total count.
    if (limit.max_per_address > 0 && per_address[session->address()] >= limit.max_per_address) {
      return session->refuse(kAddressFull);
    }
    // At the cap, the oldest waiting session is refused, and its finish() releases the slot at
    // once, so the newcomer takes that slot and counted stays at the cap.
    if (counted >= limit.max_connections) {
      if (waiting_queue.empty()) return session->refuse(kServerFull);
      waiting_queue.front()->refuse(kServerFull);  // gives its place to the newcomer
    }
    // Counting only after the checks means a refused newcomer never holds a slot, which is what
    // lets released() ignore it.
    session->slot.counted = true;
    ++counted;
    ++per_address[session->address()];
    session->start();
  }
};

// On a bind failure the error is returned and no accept is started.
Outcome<std::unique_ptr<HttpListener>> HttpListener::start(const ListenerOptions& options,
                                                           HttpHandler handler) {
  auto listener = bind(options, std::move(handler));
  if (listener) (*listener)->serve();
  return listener;
}

void HttpListener::serve() {
  if (state_->stopping_) return;
  asio::post(state_->io, [raw = state_.get()] {
    if (raw->accepting || raw->stopping_) return;
    raw->accepting = true;
    raw->accept_next();
  });
}

Outcome<std::unique_ptr<HttpListener>> HttpListener::bind(const ListenerOptions& options,
                                                          HttpHandler handler) {
  // State is shared, and the I/O thread and posted tasks capture a raw pointer to it; stop() joins
  // both before the listener lets State go.
  auto state = std::make_shared<State>();
  state->handler = std::move(handler);
  state->options = options;
  beast::error_code ec;
  auto address = asio::ip::make_address(options.address, ec);
  if (ec) return api_error(500, "listen_failed", kBadAddress, options.address);
  tcp::endpoint endpoint(address, options.port);
  state->acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if the previous one succeeded, so the first error is the one reported.
  if (!ec) state->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) state->acceptor.bind(endpoint, ec);
  if (!ec) state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return api_error(500, "listen_failed", ec.message(), options.address);
  // Read back from the socket so that port 0 yields the port the system chose.
  uint16_t port = state->acceptor.local_endpoint().port();
  // At least one worker, even when limits.workers is 0.
  state->pool = std::make_unique<asio::thread_pool>(std::max<size_t>(1, options.limits.workers));
  // The work guard keeps io.run() from returning while nothing is pending, since accepting begins
  // only with serve().
  state->keep_running.emplace(state->io.get_executor());
  state->io_thread = std::thread([raw = state.get()] { raw->io.run(); });
  return std::unique_ptr<HttpListener>(new HttpListener(state, port));
}

void HttpListener::stop() {
  // The exchange lets stop() run once; the destructor's later call returns here.
  if (!state_ || state_->stopping_.exchange(true)) return;
  // Close the acceptor and every connection on the I/O thread, and wait for that, so no
  // request reaches the workers after they are joined.
  std::promise<void> closed;
  // Capturing the promise by reference holds because this thread waits on its future just below.
  asio::post(state_->io, [raw = state_.get(), &closed] {
    beast::error_code ignored;
    raw->acceptor.close(ignored);
    raw->accept_pause.cancel();
    std::vector<HttpSession*> open(raw->sessions.begin(), raw->sessions.end());
    for (auto* session : open) session->shut();
    closed.set_value();
  });
  closed.get_future().wait();
  state_->pool->join();  // running handlers finish; their answers find the connection shut
  // Releasing the guard lets run() return once the aborted operations of the shut sessions have
  // completed, and then the I/O thread is joined.
  state_->keep_running.reset();
  state_->io_thread.join();
}

HttpListener::~HttpListener() { stop(); }

}  // namespace orvane::service
