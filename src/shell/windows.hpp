// The shell's own windows: further main windows and the quick-capture window, opened over
// the application's windows by label.
//
// Design note: windows are found by label on every call; the shell keeps no list of its
// own. Labels of further main windows come from a counter that only grows, so a label is
// never used twice in one run even after its window closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/app/ui/window.hpp"
#include "shell/window_actions.hpp"

namespace orvane {
class AppHandle;
}

namespace orvane::shell {

inline constexpr const char* kMainWindowLabelPrefix = "main-";
inline constexpr const char* kCaptureWindowPage = "app/capture.html";
inline constexpr const char* kCaptureWindowTitle = "New note";

// The settings of a main window: the configured window "main" under another label, without
// its macOS-only title-bar settings.
WindowSpec main_window_settings(std::string label);
// The settings of the window "capture": small, fixed size, no title bar, above the others,
// off the taskbar, centred, no menu.
WindowSpec capture_window_settings();

class AppWindows : public WindowActions {
 public:
  explicit AppWindows(AppHandle& app) : app_(app) {}

  bool has_window(std::string_view label) override;
  Result<void> open_main_window() override;
  Result<void> open_capture_window() override;
  bool show_and_focus(std::string_view label) override;
  Result<void> print(std::string_view label) override;

  // The number in the last main-<n> label handed out; 0 before the first.
  std::uint32_t main_window_counter() const { return main_window_counter_.load(); }

 private:
  AppHandle& app_;
  std::atomic<std::uint32_t> main_window_counter_{0};
};

// Installs AppWindows as the application's WindowActions, unless some are installed already.
void install_app_windows(AppHandle& app);

}  // namespace orvane::shell
