// The application as commands see it: events to the pages, the application's own folders,
// its windows, menus, tray and global shortcuts, its default icon and managed state. No GTK here:
// the gtk backend and the fake implement it.
#pragma once

#include <boost/json/value.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ui/global_shortcuts.hpp"
#include "platform/app/ui/image.hpp"
#include "platform/app/ui/menu.hpp"
#include "platform/app/ui/window.hpp"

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

  // The application's own name, version and identifier, as configured.
  virtual const std::string& product_name() const = 0;
  virtual const std::string& version() const = 0;
  virtual const std::string& identifier() const = 0;

  // The default window icon of the configuration, when the executable carries one.
  virtual const std::optional<RgbaImage>& default_window_icon() const = 0;

  // Windows, on the event-loop thread only. A closed window is no longer found.
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() = 0;
  // Builds and opens a window; fails when the label is taken or invalid, or the system refuses.
  virtual Result<std::shared_ptr<Window>> build_window(const WindowSpec& window_spec) = 0;

  // Ends the event loop, and with it the process, with this exit status. Any thread.
  virtual void exit(int status) = 0;

  // The application menu, shown by every window whose description asks for it (now and later), and
  // the one handler of its items' clicks. On the event-loop thread.
  virtual Result<void> set_menu(const Menu& menu) = 0;
  virtual void on_menu_event(MenuEventHandler handler) = 0;
  // The tray icon with its menu; built once. On the event-loop thread.
  virtual Result<void> build_tray(const TraySpec& tray_spec) = 0;
  // The system-wide shortcut facility.
  virtual GlobalShortcuts& global_shortcuts() = 0;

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
