/*
 * Runs the application on GTK and WebKit: windows are kept by label, events reach their pages on
 * the main thread, and the GTK main loop drives the run. run installs signal handlers and an idle
 * callback that calls start. start runs the shared start-up and shows the windows only if it
 * succeeds; automation_view may call start earlier. exit is passed to the main thread and quits
 * the loop once. Closing the last window ends the application with status 0.
 */
#include "platform/gtk/gtk_app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <boost/json.hpp>
#include <csignal>
#include <cstdio>

#include "common/utf8.hpp"
#include "config/app_context.hpp"
#include "platform/app/app_start.hpp"
#include "platform/app/ipc/bridge_script.hpp"
#include "platform/app/ipc/text_pattern.hpp"
#include "platform/gtk/gtk_shortcuts.hpp"
#include "platform/gtk/gtk_tray.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/main_thread.hpp"

namespace orvane::gtk {

GtkApp::GtkApp(AppDefinition definition, std::vector<Plugin> plugins, std::string bridge_bundle,
               AppFolders folders, WebKitWebContext* context, bool automation)
    : definition_(std::move(definition)),
      router_(definition_.invoke_key, std::move(plugins), definition_.invoke_handler,
              definition_.plugin_permission),
      bridge_bundle_(std::move(bridge_bundle)),
      folders_(std::move(folders)),
      context_(context),
      automation_(automation) {}

GtkApp::~GtkApp() {
  // The tray and windows are released first, then the context reference this object owns.
  tray_.reset();
  windows_.clear();
  g_object_unref(context_);
}

void GtkApp::emit(std::string_view event, const boost::json::value& payload) {
  deliver(std::nullopt, std::string(event), boost::json::serialize(payload));
}

void GtkApp::emit_to(std::string_view label, std::string_view event,
                     const boost::json::value& payload) {
  deliver(std::string(label), std::string(event), boost::json::serialize(payload));
}

void GtkApp::deliver(const std::optional<std::string>& label, const std::string& event,
                     std::string payload_json) {
  // Both go to the page as GVariant strings: text only, no NUL (JSON escapes NUL itself).
  if (!is_valid_utf8(event) || event.find('\0') != std::string::npos ||
      !is_valid_utf8(payload_json)) {
    std::fprintf(stderr, "event %s not sent: its name or payload is not UTF-8 text\n",
                 event.c_str());
    return;
  }
  // Callers may be on any thread, while the window map is read only on the main thread, so the
  // label, name and payload are copied into the task.
  run_on_main([this, label, event, payload = std::move(payload_json)] {
    for (const auto& [window_label, window] : windows_) {
      // nullopt sends to every window; a label that matches no window sends nothing.
      if (!label || *label == window_label) window->deliver_event(event, payload);
    }
  });
}

std::shared_ptr<Window> GtkApp::get_window(std::string_view label) {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<Window>> GtkApp::windows() {
  std::vector<std::shared_ptr<Window>> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

Result<std::shared_ptr<Window>> GtkApp::build_window(const WindowSpec& window_spec) {
  // The label must be valid and new: building "main" twice fails with the taken pattern filled
  // with "main".
  if (!is_valid_window_label(window_spec.label))
    return fail(fill_placeholder(kWindowLabelInvalidPattern, window_spec.label));
  if (windows_.contains(window_spec.label))
    return fail(fill_placeholder(kWindowLabelTakenPattern, window_spec.label));
  std::vector<std::string> plugin_scripts;
  // Only plugins that have a page script add one, in router order.
  for (const auto& plugin : router_.plugins()) {
    if (!plugin.page_script.empty()) plugin_scripts.push_back(plugin.page_script);
  }
  auto window =
      GtkWebWindow::create(*this, window_spec,
                           bridge_user_script(bridge_bundle_, definition_.invoke_key,
                                              window_spec.label, definition_.settings.page_service),
                           plugin_scripts);
  if (!window) return window.error();
  // From here get_window, deliver and label_of find the window under its label.
  windows_.emplace(window_spec.label, *window);
  return std::shared_ptr<Window>(*window);
}

// A linear search; the result is an empty string when no window owns the view.
std::string GtkApp::label_of(WebKitWebView* view) const {
  for (const auto& [label, window] : windows_) {
    if (window->web_view() == view) return label;
  }
  return {};
}

void GtkApp::window_destroyed(const std::string& label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  // Keep the window alive until this signal has returned.
  auto keep = found->second;
  windows_.erase(found);
  defer_on_main([keep] {});
  // Closing the last window quits with 0 through the same once-only path as exit.
  if (windows_.empty()) exit(0);
}

void GtkApp::exit(int status) {
  run_on_main([this, status] {
    // Only the first request sets the status; later ones are ignored, even with another status.
    if (quitting_) return;
    quitting_ = true;
    exit_status_ = status;
    // Before the loop is running, quitting_ alone keeps run from entering it.
    if (loop_running_) gtk_main_quit();
  });
}

Result<void> GtkApp::set_menu(const Menu& menu) {
  menu_ = menu;
  for (const auto& [label, window] : windows_) window->attach_menu(*menu_);
  return {};
}

void GtkApp::on_menu_event(MenuEventHandler handler) { menu_handler_ = std::move(handler); }

void GtkApp::menu_item_chosen(const std::string& id) {
  // A copy: the handler may open or close windows, and with them menus.
  MenuEventHandler handler = menu_handler_;
  if (handler) handler(*this, id);
}

Result<void> GtkApp::build_tray(const TraySpec& window_spec) {
  // The tray gets <cache>/tray, so without a cache folder it fails with that folder's own message.
  if (!folders_.cache) return fail_with(kTrayIconLead, folders_.cache.message());
  auto tray = GtkTray::create(*this, window_spec, *folders_.cache + "/tray");
  if (!tray) return tray.error();
  tray_ = std::move(*tray);
  return {};
}

GlobalShortcuts& GtkApp::global_shortcuts() {
  // Made on first use, on the main thread, after GTK has opened the display.
  if (!shortcuts_) shortcuts_ = std::make_unique<KeybinderShortcuts>();
  return *shortcuts_;
}

WebKitWebView* GtkApp::automation_view() {
  // Starts the application early if the idle callback has not done so yet; after that, start
  // returns at once.
  if (!started_) start();
  if (quitting_) return nullptr;
  if (auto found = windows_.find(kMainWindowLabel); found != windows_.end())
    return found->second->web_view();
  // Builds the main window from its description when start-up did not; a build failure or a
  // missing description is reported on stderr and yields nullptr.
  for (const auto& window_spec : definition_.settings.windows) {
    if (window_spec.label != kMainWindowLabel) continue;
    auto built = build_window(window_spec);
    if (!built) {
      std::fprintf(stderr, "%s%s\n", kAutomationWindowLead, built.message().c_str());
      return nullptr;
    }
    return windows_.at(kMainWindowLabel)->web_view();
  }
  std::fprintf(stderr, "%s%s\n", kAutomationWindowLead, kAutomationNoWindowSpecText);
  return nullptr;
}

void GtkApp::start() {
  if (started_) return;
  started_ = true;
  // Set only for the length of start-up; windows built during it are shown as their description
  // asks once start-up succeeds.
  holding_windows_ = true;
  auto started = start_application(*this, definition_.settings, definition_.setup);
  holding_windows_ = false;
  if (started) {
    for (const auto& [label, window] : windows_) window->show_as_specified();
  }
  if (!started) {
    // The error is kept for run to return, and quitting_ makes later exit requests and
    // automation_view do nothing.
    start_failure_ = started.error();
    quitting_ = true;
    gtk_main_quit();
  }
}

Result<int> GtkApp::run() {
  // Being told to stop (a logout, Ctrl+C in a terminal) ends the application as quitting does.
  for (const int signal_number : {SIGTERM, SIGINT}) {
    // The handlers stay installed (G_SOURCE_CONTINUE); a repeated signal repeats exit, which acts
    // only once.
    g_unix_signal_add(
        signal_number,
        [](gpointer self) -> gboolean {
          static_cast<GtkApp*>(self)->exit(0);
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  // start runs on an idle pass of the loop, so start-up happens with the loop already running.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        static_cast<GtkApp*>(self)->start();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  loop_running_ = true;
  if (!quitting_) gtk_main();
  loop_running_ = false;
  // A start-up failure takes precedence over any exit status.
  if (start_failure_) return *start_failure_;
  return exit_status_;
}

}  // namespace orvane::gtk
