// A bound on password hashes running at once. Each scrypt hash takes 16 MiB and a core for a
// while; without a bound, a burst of sign-ups or sign-ins makes the server grow without limit.
// The hashes run on the gate's own threads, as many as its slots, so the memory they take is
// also only ever that of those threads (the allocator keeps a freed block per thread's arena);
// requests beyond the bound wait their turn. A request waits here on a listener's worker, but
// the gate's threads wait on nothing else (no worker, no database connection), so the queue
// always drains; the health check, which must answer while every worker waits here, does not
// go through the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace orvane::service {

class HashGate {
 public:
  // `slots` 0: one per core.
  explicit HashGate(size_t slots);
  ~HashGate();
  HashGate(const HashGate&) = delete;
  HashGate& operator=(const HashGate&) = delete;

  // Runs `work` on one of the gate's threads and answers its result.
  template <typename Work>
  auto run(Work&& work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
    auto result = task->get_future();
    post([task] { (*task)(); });
    return result.get();
  }

  size_t slots() const { return threads_.size(); }
  // Hashes waiting for a slot now.
  size_t waiting() const;

 private:
  void post(std::function<void()> job);
  void work();

  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace orvane::service
