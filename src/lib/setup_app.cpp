#include "lib/setup_app.hpp"

#include "watcher/watcher_registry.hpp"

namespace orvane {

// Each step is one call, in the order the application needs them; the menu and tray and the
// quick-note shortcut join here as they are built.
Result<void> setup_app(AppHandle& app) {
  watcher::install_watcher_registry(app);
  return {};
}

}  // namespace orvane
