#include "lib/setup_app.hpp"

namespace orvane {

// Each step is one call, in the order the application needs them; the watcher registry,
// the menu and tray, and the quick-note shortcut join here as they are built.
Result<void> setup_app(AppHandle& app) {
  (void)app;
  return {};
}

}  // namespace orvane
