/*
 * Builds the settings of further main windows and of the capture window. It also implements
 * WindowActions over the application handle, looking windows up by label on every call.
 * install_app_windows registers an AppWindows under the WindowActions type, which is the type
 * window_actions looks it up by.
 */
#include "shell/windows.hpp"

#include "config/app_context.hpp"
#include "platform/app/app_handle.hpp"
#include "shell/capture_note.hpp"

namespace orvane::shell {

WindowSpec main_window_settings(std::string label) {
  WindowSpec window_spec = main_window_spec();
  window_spec.label = std::move(label);
  // Further main windows are opened on demand, never at start, and always with a visible, titled
  // bar.
  window_spec.create_at_start = false;
  window_spec.title_bar_style = TitleBarStyle::visible;
  window_spec.hidden_title = false;
  return window_spec;
}

WindowSpec capture_window_settings() {
  WindowSpec window_spec;
  window_spec.label = kCaptureWindowLabel;
  window_spec.page = kCaptureWindowPage;
  window_spec.title = kCaptureWindowTitle;
  window_spec.inner_size = {420, 270};
  window_spec.min_inner_size = LogicalSize{360, 230};
  window_spec.resizable = false;
  window_spec.decorations = false;
  window_spec.always_on_top = true;
  window_spec.skip_taskbar = true;
  window_spec.centered = true;
  window_spec.app_menu = false;
  return window_spec;
}

bool AppWindows::has_window(std::string_view label) { return app_.get_window(label) != nullptr; }

Result<void> AppWindows::open_main_window() {
  std::string label = kMainWindowLabel;
  if (app_.get_window(kMainWindowLabel)) {
    // fetch_add returns the old count, so the first extra window gets main-1 and the next main-2,
    // even after earlier ones closed. The plain label "main" is used again whenever no window
    // holds it.
    const std::uint32_t number = main_window_counter_.fetch_add(1) + 1;
    label = kMainWindowLabelPrefix + std::to_string(number);
  }
  auto window = app_.build_window(main_window_settings(std::move(label)));
  if (!window) return window.error();
  (void)(*window)->set_focus();
  return {};
}

Result<void> AppWindows::open_capture_window() {
  if (auto existing = app_.get_window(kCaptureWindowLabel)) {
    // Un-minimised too: a window without a title bar or taskbar button could not be reached
    // any other way.
    (void)existing->unminimize();
    (void)existing->show();
    (void)existing->set_focus();
    return {};
  }
  // Building only when no capture window exists keeps a single one, so a second shortcut press
  // just refocuses it.
  auto window = app_.build_window(capture_window_settings());
  if (!window) return window.error();
  (void)(*window)->set_focus();
  return {};
}

bool AppWindows::show_and_focus(std::string_view label) {
  auto window = app_.get_window(label);
  if (!window) return false;
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
  return true;
}

Result<void> AppWindows::print(std::string_view label) {
  auto window = app_.get_window(label);
  if (!window) return fail(kWindowClosedText);
  return window->print();
}

void install_app_windows(AppHandle& app) {
  app.manage<WindowActions>(std::make_shared<AppWindows>(app));
}

}  // namespace orvane::shell
