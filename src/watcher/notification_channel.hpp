// The event channel of one watched vault: unbounded, filled by the watcher's callback, read
// by the vault's change thread. It closes when the last copy of its sender is destroyed.
//
// Each item carries the moment it arrived (monotonic clock), so a batch holds exactly what
// arrived inside its window even when the reading thread was busy and comes late.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/os/fs_watcher.hpp"

namespace orvane::watcher {

template <typename T>
class Channel {
 public:
  using Clock = std::chrono::steady_clock;
  struct Arrived {
    Clock::time_point at;
    T item;
  };

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Arrived> items;
    bool closed = false;

    void close() {
      {
        std::lock_guard lock(mutex);
        closed = true;
      }
      ready.notify_all();
    }
  };

  // Destroyed with the last sender copy; closes the channel.
  struct SenderToken {
    explicit SenderToken(std::shared_ptr<Shared> channel) : shared(std::move(channel)) {}
    SenderToken(const SenderToken&) = delete;
    SenderToken& operator=(const SenderToken&) = delete;
    ~SenderToken() { shared->close(); }
    std::shared_ptr<Shared> shared;
  };

 public:
  class Sender {
   public:
    // Never blocks: the channel has no bound.
    void send(T item) const {
      {
        std::lock_guard lock(token_->shared->mutex);
        token_->shared->items.push_back({Clock::now(), std::move(item)});
      }
      token_->shared->ready.notify_one();
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<SenderToken> token) : token_(std::move(token)) {}
    std::shared_ptr<SenderToken> token_;
  };

  class Receiver {
   public:
    // The next item, waiting as long as it takes; nullopt once the channel is closed and empty.
    std::optional<Arrived> receive() {
      std::unique_lock lock(shared_->mutex);
      shared_->ready.wait(lock, [&] { return !shared_->items.empty() || shared_->closed; });
      return take();
    }

    enum class Wait { item, deadline, closed };

    // The next item that arrived before the deadline, waiting until then for one. An item that
    // arrived at or after the deadline stays for the next call.
    Wait receive_before(Clock::time_point deadline, std::optional<Arrived>& item) {
      std::unique_lock lock(shared_->mutex);
      const bool woke = shared_->ready.wait_until(
          lock, deadline, [&] { return !shared_->items.empty() || shared_->closed; });
      if (!shared_->items.empty()) {
        if (shared_->items.front().at >= deadline) return Wait::deadline;
        item = take();
        return Wait::item;
      }
      return woke ? Wait::closed : Wait::deadline;
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::optional<Arrived> take() {
      if (shared_->items.empty()) return std::nullopt;
      Arrived item = std::move(shared_->items.front());
      shared_->items.pop_front();
      return item;
    }
    std::shared_ptr<Shared> shared_;
  };

  static std::pair<Sender, Receiver> make() {
    auto shared = std::make_shared<Shared>();
    auto token = std::make_shared<SenderToken>(shared);
    return {Sender(std::move(token)), Receiver(shared)};
  }
};

using NotificationChannel = Channel<os::FsNotification>;
using NotificationSender = NotificationChannel::Sender;
using NotificationReceiver = NotificationChannel::Receiver;

}  // namespace orvane::watcher
