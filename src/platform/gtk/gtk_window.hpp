// One window of the application: a GtkWindow holding a WebKitWebView of the shared context.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/app/ui/menu.hpp"
#include "platform/app/ui/window.hpp"
#include "platform/gtk/gtk_menu.hpp"
#include "platform/gtk/key_fence.hpp"

namespace orvane::gtk {

class GtkApp;

class GtkWebWindow : public Window {
 public:
  // Builds, shows (unless its description says not to, or the app holds new windows back) and
  // starts loading the window's page.
  static Result<std::shared_ptr<GtkWebWindow>> create(
      GtkApp& app, const WindowSpec& window_spec, const std::string& user_script,
      const std::vector<std::string>& plugin_scripts);
  ~GtkWebWindow() override;

  const std::string& label() const override { return spec_.label; }
  const WindowSpec& window_spec() const override { return spec_; }
  Result<void> show() override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<void> close() override;
  Result<void> print() override;  // gtk_print.cpp
  bool is_open() const override { return window_ != nullptr; }
  bool is_visible() const override;
  bool is_minimized() const override { return minimized_; }
  bool is_focused() const override;
  std::string title() const override;
  std::string url() const override;
  Result<void> destroy() override;         // gtk_window_plugins.cpp
  Result<void> start_dragging() override;  // gtk_window_plugins.cpp

  WebKitWebView* web_view() const { return view_; }
  GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  // Puts the application menu above the page, growing the window by the menu bar's height
  // so the page keeps its size. A window that has a menu bar keeps it.
  void attach_menu(const Menu& menu);
  // Shows the window as its description says: visible or not, focused or not.
  void show_as_specified();
  GtkApp& app() const { return app_; }
  // Hands the event to the page when it shows the app's own origin.
  void deliver_event(const std::string& event, const std::string& payload_json);

  GtkWebWindow(GtkApp& app, WindowSpec window_spec);

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  // The menu's bar and accelerators; answers the bar's natural height.
  int install_menu_bar(const Menu& menu);
  void menu_chosen(const MenuTarget& target);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);

  GtkApp& app_;
  WindowSpec spec_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;
  AcceleratorMatcher accelerators_;
  // Holds an accelerator's action until the keys typed before it have reached the page.
  KeyFence key_fence_;
  bool minimized_ = false;
  std::string last_title_;
  std::string last_url_;
};

}  // namespace orvane::gtk
