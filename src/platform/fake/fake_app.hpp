// A recording stand-in for the application: no display, every event and window operation
// kept for inspection.
#pragma once

#include <boost/json/value.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app_handle.hpp"
#include "platform/app/ipc/call.hpp"
#include "platform/fake/fake_global_shortcuts.hpp"
#include "platform/fake/fake_window.hpp"

namespace orvane::fake {

struct EmittedEvent {
  std::string event;
  std::optional<std::string> target;  // nullopt: every window
  boost::json::value payload;
};

class FakeApp : public AppHandle {
 public:
  void emit(std::string_view event, const boost::json::value& payload) override;
  void emit_to(std::string_view label, std::string_view event,
               const boost::json::value& payload) override;

  // Folders under one root chosen by the test: ROOT/config, ROOT/cache, ROOT/data, ROOT/resources.
  // With no root set (the default), the folders fail with kNoFoldersText.
  void set_folder_root(std::string root);
  static constexpr const char* kNoFoldersText = "no application folders in this test";
  Result<std::string> config_dir() const override;
  Result<std::string> cache_dir() const override;
  Result<std::string> data_dir() const override;
  Result<std::string> resource_dir() const override;

  // Name, version and identifier: the application's own unless a test sets others.
  void set_app_info(std::string name, std::string version, std::string identifier);
  const std::string& product_name() const override { return product_name_; }
  const std::string& version() const override { return version_; }
  const std::string& identifier() const override { return identifier_; }

  void set_default_window_icon(std::optional<RgbaImage> icon);
  const std::optional<RgbaImage>& default_window_icon() const override { return icon_; }

  // Windows. build_window fails with the test's text while refuse_window_builds is set.
  std::shared_ptr<Window> get_window(std::string_view label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  Result<std::shared_ptr<Window>> build_window(const WindowSpec& window_spec) override;
  void refuse_window_builds(std::optional<std::string> text);
  std::shared_ptr<FakeWindow> fake_window(std::string_view label);
  // Every window description built, in order, closed windows included.
  std::vector<WindowSpec> built_windows() const;
  // Called after each window is built.
  void on_window_built(std::function<void(const Window&)> listener) {
    window_listener_ = std::move(listener);
  }

  // Records the status; the first request counts, as the loop ends on it.
  void exit(int status) override;
  std::optional<int> exit_status() const;

  std::vector<EmittedEvent> events() const;
  // Called for every event as it is emitted, on the emitting thread.
  void on_event(std::function<void(const EmittedEvent&)> listener);

  // Menus and tray: what was set and built, failures a test asks for, and clicks.
  Result<void> set_menu(const Menu& menu) override;
  void on_menu_event(MenuEventHandler handler) override { menu_handler_ = std::move(handler); }
  Result<void> build_tray(const TraySpec& window_spec) override;
  void fail_menu(std::string text) { menu_failure_ = std::move(text); }
  void fail_tray(std::string text) { tray_failure_ = std::move(text); }
  const std::optional<Menu>& menu() const { return menu_; }
  const std::optional<TraySpec>& tray() const { return tray_; }
  // Chooses an item as a click would: the application's handler gets the id.
  void click_menu(std::string_view id);
  void click_tray(std::string_view id);

  GlobalShortcuts& global_shortcuts() override { return shortcuts_; }
  FakeGlobalShortcuts& fake_shortcuts() { return shortcuts_; }

 private:
  friend class FakeWindow;
  void record(EmittedEvent event);
  void window_closed(const std::string& label);
  Result<std::string> folder(const char* name) const;
  std::string folder_root_;
  std::string product_name_ = "Orvane";
  std::string version_ = "0.7.0";
  std::string identifier_ = "com.orvane.app";
  std::optional<RgbaImage> icon_;
  mutable std::mutex mutex_;
  std::vector<EmittedEvent> events_;
  std::function<void(const EmittedEvent&)> listener_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
  std::vector<WindowSpec> built_;
  std::optional<std::string> refuse_builds_;
  std::function<void(const Window&)> window_listener_;
  std::optional<int> exit_status_;
  std::optional<Menu> menu_;
  std::optional<TraySpec> tray_;
  std::optional<std::string> menu_failure_;
  std::optional<std::string> tray_failure_;
  MenuEventHandler menu_handler_;
  FakeGlobalShortcuts shortcuts_;
};

// What a page would have received for one call.
struct CallOutcome {
  bool handled = false;  // false: no command has that name; reply holds the framework's error
  CommandReply reply;
};

using CallHandler = std::function<bool(Call&)>;

// Sends one call through handler (normally dispatch_command) as the framework would, and
// waits up to timeout for its answer. An unhandled name gets the framework's not-found
// answer, given by not_found.
CallOutcome invoke(AppHandle& app, const CallHandler& handler, std::string name, Payload payload,
                   std::string window_label = "main",
                   std::chrono::milliseconds timeout = std::chrono::seconds(30),
                   const std::function<std::string(std::string_view)>& not_found = {});

}  // namespace orvane::fake
