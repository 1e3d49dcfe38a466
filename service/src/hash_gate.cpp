#include "hash_gate.hpp"

#include <algorithm>
#include <thread>

namespace orvane::service {

HashGate::HashGate(size_t slots)
    : slots_(slots > 0 ? slots : std::max(1u, std::thread::hardware_concurrency())) {}

size_t HashGate::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void HashGate::enter() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  freed_.wait(lock, [&] { return busy_ < slots_; });
  --waiting_;
  ++busy_;
}

void HashGate::leave() {
  {
    std::lock_guard lock(mutex_);
    --busy_;
  }
  freed_.notify_one();
}

}  // namespace orvane::service
