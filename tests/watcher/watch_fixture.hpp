// Helpers for tests that watch real folders: an application that outlives detached change
// threads, waiting for events, and counting the process's inotify instances.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_app.hpp"
#include "watcher/start_watcher.hpp"
#include "watcher/watcher_registry.hpp"

namespace orvane::testing {

// Generous: these tests also run under sanitizers on a busy machine.
inline constexpr auto kEventTimeout = std::chrono::seconds(30);
// Longer than a batch window, so writes on either side of it never share a batch.
inline constexpr auto kPastOneBatch = std::chrono::milliseconds(500);

// A fake application with a watcher registry that is never destroyed: change threads are
// detached and may still be finishing a batch when a test ends.
inline fake::FakeApp& lasting_app() {
  static auto* apps = new std::vector<std::unique_ptr<fake::FakeApp>>();
  apps->push_back(std::make_unique<fake::FakeApp>());
  watcher::install_watcher_registry(*apps->back());
  return *apps->back();
}

struct ChangedEvent {
  std::string vault;
  std::vector<std::string> paths;
  std::vector<std::pair<std::string, std::string>> renames;
};

// The vault:changed events recorded so far, from index first on.
inline std::vector<ChangedEvent> changed_events(const fake::FakeApp& app, std::size_t first = 0) {
  std::vector<ChangedEvent> found;
  const auto events = app.events();
  for (std::size_t i = first; i < events.size(); ++i) {
    if (events[i].event != "vault:changed") continue;
    const auto& payload = events[i].payload.as_object();
    ChangedEvent event;
    event.vault = payload.at("vault").as_string().c_str();
    for (const auto& path : payload.at("paths").as_array())
      event.paths.emplace_back(path.as_string());
    for (const auto& pair : payload.at("renames").as_array()) {
      event.renames.emplace_back(pair.at("from").as_string(), pair.at("to").as_string());
    }
    found.push_back(std::move(event));
  }
  return found;
}

// Waits until the condition holds, checking often; false when the time runs out.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = kEventTimeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Every path named by the events from index first on.
inline std::set<std::string> reported_paths(const fake::FakeApp& app, std::size_t first = 0) {
  std::set<std::string> paths;
  for (const auto& event : changed_events(app, first))
    paths.insert(event.paths.begin(), event.paths.end());
  return paths;
}

// Waits for an event, from index first on, that names path.
inline bool wait_for_path(const fake::FakeApp& app, const std::string& path,
                          std::size_t first = 0) {
  return eventually([&] { return reported_paths(app, first).count(path) > 0; });
}

// The inotify instances this process holds open: one per running watcher.
inline int open_inotify_instances() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (const dirent* entry = readdir(dir)) {
    char target[64] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t got = readlink(link.c_str(), target, sizeof target - 1);
    if (got > 0 && std::string(target, static_cast<std::size_t>(got)) == "anon_inode:inotify")
      ++count;
  }
  closedir(dir);
  return count;
}

// What runs before a test starts watchers; settled() once every watcher and change thread the
// test started has ended.
struct WatchBaseline {
  int inotify = open_inotify_instances();
  std::size_t threads = watcher::running_change_threads();
  bool settled() const {
    return eventually([&] {
      return open_inotify_instances() == inotify && watcher::running_change_threads() == threads;
    });
  }
};

}  // namespace orvane::testing
