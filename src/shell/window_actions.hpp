// The few window operations the commands, the menu, the tray and the shortcut need.
//
// Design note: the window layer implements this and installs it at set-up as
// app.manage<WindowActions>(...) (managed under this base type, so commands find it by it);
// tests install a recording fake. Keeping the commands on this small interface lets them be
// tested without a display.
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace orvane {
class AppHandle;
}

namespace orvane::shell {

// The answer of a command that needs windows when none are installed (a tool without a UI).
inline constexpr const char* kNoWindowsText = "no windows in this process";

class WindowActions {
 public:
  virtual ~WindowActions() = default;

  // Whether a window with exactly this label exists.
  virtual bool has_window(std::string_view label) = 0;

  // Opens a main window showing the pages: labelled "main" when none is, else "main-<n>".
  // A failure answers the window layer's own error text.
  virtual Result<void> open_main_window() = 0;

  // Brings up the window "capture", building it when there is none. A failure answers the
  // window layer's own error text.
  virtual Result<void> open_capture_window() = 0;

  // Un-minimises, shows and focuses the window, in that order, each failure ignored.
  // False when no window has that label.
  virtual bool show_and_focus(std::string_view label) = 0;

  // Opens the print dialog for the page shown in that window, as window.print() would.
  virtual Result<void> print(std::string_view label) = 0;
};

// The installed window actions, or nullptr.
WindowActions* window_actions(AppHandle& app);

}  // namespace orvane::shell
