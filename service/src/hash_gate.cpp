/*
 * Runs posted jobs on a fixed set of worker threads that share one FIFO queue under a mutex and
 * are woken through a condition variable. The destructor sets the stop flag, wakes every worker
 * and joins them.
 */
#include "hash_gate.hpp"

#include <algorithm>

namespace orvane::service {

HashGate::HashGate(size_t slots) {
  // Zero slots means one thread per hardware thread, and at least one when that count is reported
  // as 0.
  size_t count = slots > 0 ? slots : std::max(1u, std::thread::hardware_concurrency());
  threads_.reserve(count);
  for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

HashGate::~HashGate() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  posted_.notify_all();
  for (auto& thread : threads_) thread.join();
}

size_t HashGate::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void HashGate::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  posted_.notify_one();
}

void HashGate::work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // The queue can only be empty here when stopping_ is set. Jobs still queued at shutdown run
      // before the workers exit.
      if (queue_.empty()) return;  // stopping, nothing left
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace orvane::service
