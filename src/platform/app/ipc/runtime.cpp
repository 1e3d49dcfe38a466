#include "platform/app/ipc/runtime.hpp"

#include <algorithm>
#include <boost/asio/thread_pool.hpp>
#include <thread>

namespace orvane::runtime {

namespace {

// Enough blocking threads that a few slow folders or processes do not queue the rest.
constexpr unsigned kBlockingThreads = 16;

boost::asio::thread_pool& worker_pool() {
  static auto* pool =
      new boost::asio::thread_pool(std::max(2u, std::thread::hardware_concurrency()));
  return *pool;
}

boost::asio::thread_pool& blocking_threads() {
  static auto* pool = new boost::asio::thread_pool(kBlockingThreads);
  return *pool;
}

}  // namespace

boost::asio::any_io_executor workers() { return worker_pool().get_executor(); }
boost::asio::any_io_executor blocking_pool() { return blocking_threads().get_executor(); }

}  // namespace orvane::runtime
