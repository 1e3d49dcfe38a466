// Windows as the rest of the program sees them: a label, the description a window was built from,
// and the few operations and queries the shell uses. The backends implement Window.
#pragma once

#include <optional>
#include <string>

#include "common/result.hpp"

namespace orvane {

// Logical pixels: the system's scale factor is applied by the backend.
struct LogicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// Title bars styles of other desktop systems; on Linux the title bar is always visible.
enum class TitleBarStyle { visible, overlay };

struct WindowSpec {
  std::string label;
  // Application-relative page of the app's own origin: "index.html", "app/capture.html".
  std::string page = "index.html";
  std::string title;  // empty: the framework's own title
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  bool create_at_start = false;  // created by the framework before the set-up step
  bool resizable = true;
  bool maximizable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool centered = false;
  bool visible = true;
  bool focus = true;
  bool maximized = false;
  bool fullscreen = false;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  bool hidden_title = false;  // macOS only
  // Shows the application menu (AppHandle::set_menu) above the page. The inner size is the
  // page's, the menu bar's height comes on top of it.
  bool app_menu = true;

  bool operator==(const WindowSpec&) const = default;
};

inline constexpr const char* kDefaultWindowTitle = "Orvane";
inline constexpr const char* kWindowLabelTakenPattern =
    "a window with the label `{}` already exists";
inline constexpr const char* kWindowLabelInvalidPattern = "`{}` is not a valid window label";
inline constexpr const char* kWindowClosedText = "the window is closed";

// Labels are short ASCII names: letters, digits, "-", "_", "/" and ":".
bool is_valid_window_label(std::string_view label);

// Every operation runs on the event-loop thread. After the window closed, the operations
// fail with kWindowClosedText and the queries answer the last known values.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual const WindowSpec& window_spec() const = 0;

  virtual Result<void> show() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> set_focus() = 0;
  // As the window's close button: the window goes away, and with the last one the application,
  // unless its page takes the close request (page_listeners.hpp).
  virtual Result<void> close() = 0;
  // Opens the system's print dialog for the page the window shows, as window.print() would.
  virtual Result<void> print() = 0;

  virtual bool is_open() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_focused() const = 0;
  virtual std::string title() const = 0;
  // The address the window's page shows now.
  virtual std::string url() const = 0;

  // Ends the window at once, without a close request to its page.
  virtual Result<void> destroy() = 0;
  // Lets the user move the window with the pointer while its primary button is held down;
  // does nothing when it is not.
  virtual Result<void> start_dragging() = 0;
};

}  // namespace orvane
