/*
 * Runs round_ on its own thread: each cycle waits up to poll_ or until nudged or stopping. It then
 * repeats round_ while it answers true, checking stopping_ between rounds. nudge and stop set
 * their flags under mutex_ and signal wake_, so a nudge arriving mid-round starts the next cycle
 * at once.
 */
#include "polling_worker.hpp"

#include <utility>

namespace orvane::service {

void PollingWorker::start(std::chrono::milliseconds poll, std::function<bool()> round) {
  poll_ = poll;
  round_ = std::move(round);
  thread_ = std::thread([this] { run(); });
}

void PollingWorker::nudge() {
  std::lock_guard lock(mutex_);
  nudged_ = true;
  wake_.notify_one();
}

void PollingWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void PollingWorker::run() {
  while (true) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, poll_, [&] { return nudged_ || stopping_; });
      if (stopping_) return;
      nudged_ = false;
    }
    while (round_()) {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
  }
}

}  // namespace orvane::service
