// One background thread for work the database queues: it runs a round at once when nudged,
// else every poll interval, and again straight away while a round says more is waiting.
// Stopping wakes it and waits for the round in hand to end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane::service {

class PollingWorker {
 public:
  PollingWorker() = default;
  PollingWorker(const PollingWorker&) = delete;
  PollingWorker& operator=(const PollingWorker&) = delete;
  ~PollingWorker() { stop(); }

  // `round` answers whether more work is waiting now.
  void start(std::chrono::milliseconds poll, std::function<bool()> round);
  void nudge();
  void stop();

 private:
  void run();

  std::chrono::milliseconds poll_{0};
  std::function<bool()> round_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool nudged_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvane::service
