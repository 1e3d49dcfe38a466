#include "lib/setup_app.hpp"

#include "shell/app_menu.hpp"
#include "shell/quick_note_shortcut.hpp"
#include "shell/windows.hpp"
#include "watcher/watcher_registry.hpp"

namespace orvane {

// Each step is one call, in the order the application needs them. The window layer comes
// first: the menu, tray and shortcut handlers act through it.
Result<void> setup_app(AppHandle& app) {
  shell::install_app_windows(app);
  watcher::install_watcher_registry(app);
  auto built = shell::build_menu_and_tray(app);
  if (!built) return built;
  shell::install_shortcut_state(app);
  shell::register_remembered_quick_note_shortcut(app);
  return {};
}

}  // namespace orvane
