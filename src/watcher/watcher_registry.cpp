/*
 * Keeps a use count per vault text under one mutex. A discarded entry is moved out inside the
 * lock, so its watcher is destroyed only after the lock is let go.
 */
#include "watcher/watcher_registry.hpp"

namespace orvane::watcher {

bool WatcherRegistry::add_use(const std::string& vault) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(vault);
  if (found == entries_.end()) return false;
  ++found->second.count;
  return true;
}

void WatcherRegistry::add_entry(const std::string& vault, WatcherEntry entry) {
  WatcherEntry redundant;
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(vault);
    if (found == entries_.end()) {
      entries_.emplace(vault, std::move(entry));
      return;
    }
    ++found->second.count;
    redundant = std::move(entry);
  }
  // redundant goes out of scope here, outside the lock: its watcher stops and its change
  // thread ends once the channel closes.
}

void WatcherRegistry::release(const std::string& vault) {
  WatcherEntry removed;
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(vault);
    if (found == entries_.end()) return;
    // Only the last release reaches zero; moving the entry into removed destroys its watcher when
    // the function returns, outside the lock.
    if (--found->second.count > 0) return;
    removed = std::move(found->second);
    entries_.erase(found);
  }
}

std::size_t WatcherRegistry::count(const std::string& vault) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(vault);
  return found == entries_.end() ? 0 : found->second.count;
}

void install_watcher_registry(AppHandle& app) { app.manage(std::make_shared<WatcherRegistry>()); }

}  // namespace orvane::watcher
