// The application as commands see it: events to the pages, the application's own folders and
// managed state; windows join as the shell grows. No GTK here: the gtk backend and the fake
// implement it.
#pragma once

#include <boost/json/value.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "common/result.hpp"

namespace orvane {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends the event to every window. Safe from any thread; delivery happens on the
  // event-loop thread.
  virtual void emit(std::string_view event, const boost::json::value& payload) = 0;

  // Sends the event to the windows with exactly this label.
  virtual void emit_to(std::string_view label, std::string_view event,
                       const boost::json::value& payload) = 0;

  // The application's folders, named by its identifier. Answered, not created.
  virtual Result<std::string> config_dir() const = 0;    // roaming configuration
  virtual Result<std::string> cache_dir() const = 0;     // local cache
  virtual Result<std::string> data_dir() const = 0;      // local data (webview storage)
  virtual Result<std::string> resource_dir() const = 0;  // the executable's folder

  // Application-wide state, one value per type, installed once at set-up and kept for the
  // life of the process. manage answers false (and keeps the first) when one is installed.
  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(state_mutex_);
    return managed_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  // The installed value, or nullptr.
  template <typename T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    auto found = managed_.find(std::type_index(typeid(T)));
    if (found == managed_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;
};

}  // namespace orvane
