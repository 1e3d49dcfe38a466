// The application-wide table of running vault watchers, shared per vault string with a use
// count, so several windows (and several folder roots of one window) can watch one vault.
//
// Design note: the lock guards lookups, count changes, insertions and removals only. Watchers
// are created outside it, and a discarded watcher is destroyed after the lock is let go;
// destroying one only signals its thread, so nothing here ever waits with the lock held.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/app/app_handle.hpp"
#include "platform/os/fs_watcher.hpp"

namespace orvane::watcher {

struct WatcherEntry {
  std::unique_ptr<os::FsWatcher> watcher;  // discarding it stops the watch
  std::size_t count = 1;                   // starts not yet matched by a stop
};

class WatcherRegistry {
 public:
  // Counts one more start for an already watched vault. False when vault has no entry.
  bool add_use(const std::string& vault);

  // Registers a freshly started watcher. When another start of the same text registered one
  // meanwhile, that entry counts this start too and the fresh watcher is discarded.
  void add_entry(const std::string& vault, WatcherEntry entry);

  // Takes back one start; the last one removes the entry and discards its watcher. A text
  // with no entry changes nothing.
  void release(const std::string& vault);

  // The use count of vault, 0 when it has no entry.
  std::size_t count(const std::string& vault) const;

 private:
  mutable std::mutex mutex_;
  // Keyed by the vault text exactly as the page sent it.
  std::unordered_map<std::string, WatcherEntry> entries_;
};

// Installs an empty registry as the application's managed state; done once at set-up, before
// any page can call.
void install_watcher_registry(AppHandle& app);

}  // namespace orvane::watcher
