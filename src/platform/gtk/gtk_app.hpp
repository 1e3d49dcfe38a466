// The running application on GTK: the AppHandle the commands see and the event loop.
//
// Design note: every window shares one web context and one persistent website-data
// manager, so the pages' storage spans windows. The orvane scheme handler of that context
// serves pages (GET, answered from a worker) and commands (POST, judged by the CallRouter on
// the main thread). All GTK objects are touched on the main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app_builder.hpp"
#include "platform/app/app_folders.hpp"
#include "platform/app/app_handle.hpp"
#include "platform/app/ipc/call_router.hpp"

namespace orvane::gtk {

class GtkWebWindow;

inline constexpr const char* kAutomationWindowLead = "automation: no window for the session: ";
inline constexpr const char* kAutomationNoWindowSpecText =
    "the configuration describes no window main";
class GtkTray;
class KeybinderShortcuts;

class GtkApp : public AppHandle, public Application {
 public:
  GtkApp(AppDefinition definition, std::vector<Plugin> plugins, std::string bridge_bundle,
         AppFolders folders, WebKitWebContext* context, bool automation);
  ~GtkApp() override;

  // AppHandle
  void emit(std::string_view event, const boost::json::value& payload) override;
  void emit_to(std::string_view label, std::string_view event,
               const boost::json::value& payload) override;
  Result<std::string> config_dir() const override { return folders_.config; }
  Result<std::string> cache_dir() const override { return folders_.cache; }
  Result<std::string> data_dir() const override { return folders_.data; }
  Result<std::string> resource_dir() const override { return folders_.resources; }
  const std::string& product_name() const override { return definition_.settings.product_name; }
  const std::string& version() const override { return definition_.settings.version; }
  const std::string& identifier() const override { return definition_.settings.identifier; }
  const std::optional<RgbaImage>& default_window_icon() const override {
    return definition_.settings.default_window_icon;
  }
  std::shared_ptr<Window> get_window(std::string_view label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  Result<std::shared_ptr<Window>> build_window(const WindowSpec& window_spec) override;
  void exit(int status) override;
  Result<void> set_menu(const Menu& menu) override;
  void on_menu_event(MenuEventHandler handler) override;
  Result<void> build_tray(const TraySpec& window_spec) override;
  GlobalShortcuts& global_shortcuts() override;

  // Application
  Result<int> run() override;

  // For the scheme handler and the windows (main thread).
  const CallRouter& router() const { return router_; }
  const AppSettings& settings() const { return definition_.settings; }
  std::shared_ptr<const PageSource> page_source() const { return definition_.page_source; }
  // The label of the window that holds this webview, or "".
  std::string label_of(WebKitWebView* view) const;
  void window_destroyed(const std::string& label);
  WebKitWebContext* web_context() const { return context_; }
  // Started with the automation flag: every view is made controlled by automation.
  bool automation() const { return automation_; }
  // The view a driver session gets: the window `main`'s, built first when there is none (after
  // the start-up step, which a session that comes early runs first). Null when it cannot be
  // built.
  WebKitWebView* automation_view();
  // While true (the start-up step), new windows wait to be shown until set-up has given them
  // their menu, so none appears and then grows.
  bool holding_windows() const { return holding_windows_; }
  // The application menu once it is set; windows whose description asks for it show it.
  const std::optional<Menu>& app_menu() const { return menu_; }
  // One of the program's own menu items was chosen in some window.
  void menu_item_chosen(const std::string& id);
  const std::map<std::string, std::shared_ptr<GtkWebWindow>, std::less<>>& web_windows() const {
    return windows_;
  }

 private:
  void deliver(const std::optional<std::string>& label, const std::string& event,
               std::string payload_json);
  void start();

  AppDefinition definition_;
  CallRouter router_;
  std::string bridge_bundle_;
  AppFolders folders_;
  WebKitWebContext* context_;
  std::map<std::string, std::shared_ptr<GtkWebWindow>, std::less<>> windows_;
  std::optional<Menu> menu_;
  MenuEventHandler menu_handler_;
  std::unique_ptr<GtkTray> tray_;
  std::unique_ptr<KeybinderShortcuts> shortcuts_;
  std::optional<CommandError> start_failure_;
  int exit_status_ = 0;
  bool quitting_ = false;
  bool loop_running_ = false;
  bool holding_windows_ = false;
  bool automation_ = false;
  bool started_ = false;
};

}  // namespace orvane::gtk
