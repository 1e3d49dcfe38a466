// A bound on password hashes running at once. Each scrypt hash takes 16 MiB and a core for a
// while; without a bound, a burst of sign-ups or sign-ins makes the server grow without limit.
// Requests beyond the bound wait their turn.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>

namespace orvane::service {

class HashGate {
 public:
  // `slots` 0: one per core.
  explicit HashGate(size_t slots);
  HashGate(const HashGate&) = delete;
  HashGate& operator=(const HashGate&) = delete;

  template <typename Work>
  auto run(Work&& work) {
    Turn turn(*this);
    return std::forward<Work>(work)();
  }

  size_t slots() const { return slots_; }
  // Requests waiting for a slot now.
  size_t waiting() const;

 private:
  struct Turn {
    explicit Turn(HashGate& gate) : gate_(gate) { gate_.enter(); }
    ~Turn() { gate_.leave(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    HashGate& gate_;
  };
  void enter();
  void leave();

  const size_t slots_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  size_t busy_ = 0;
  size_t waiting_ = 0;
};

}  // namespace orvane::service
