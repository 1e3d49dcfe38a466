// The application menu and the tray: built from the menus of the command table, and the
// handlers of their clicks. Apart from opening windows, every item is handed to the pages as the
// event `orvane4:menu` with the item's id, and the focused page decides what it does.
#pragma once

#include <span>
#include <string_view>

#include "common/result.hpp"
#include "platform/app/ui/menu.hpp"
#include "shell/menu_table.hpp"

namespace orvane {
class AppHandle;
}

namespace orvane::shell {

inline constexpr const char* kMenuEvent = "orvane4:menu";
inline constexpr const char* kTrayTooltipText = "Orvane";

inline constexpr const char* kNewWindowId = "new-window";
inline constexpr const char* kQuickCaptureId = "quick-capture";
inline constexpr const char* kTrayCaptureId = "tray-capture";
inline constexpr const char* kTrayOpenId = "tray-open";
inline constexpr const char* kTrayQuitId = "tray-quit";

// The menus' rows and the ids handed to the pages are the menus of the command table
// (src/lib/commands.json, generated into shell/menu_table.hpp's functions).
bool is_forwarded_menu_id(std::string_view id);

// The seven submenus "Orvane", "File", "Edit", "Format", "View", "Window", "Help", with the
// product's name as the first one's label.
Result<Menu> build_application_menu(std::string_view product_name);
Result<Menu> build_tray_menu();

// The tray builder step that sets the tooltip.
void set_tray_tooltip(TraySpec& tray);

// new-window and quick-capture open windows; forwarded ids go to every window as
// `orvane4:menu`; anything else does nothing. Failures are ignored.
void handle_menu_event(AppHandle& app, std::string_view id);
// tray-open brings up the window "main" (opening it when there is none), tray-capture the
// capture window, tray-quit ends the application with status 0.
void handle_tray_event(AppHandle& app, std::string_view id);

// Builds and sets the application menu, registers handle_menu_event and, when the
// application has a default window icon, builds the tray icon. The first error ends it.
Result<void> build_menu_and_tray(AppHandle& app);

}  // namespace orvane::shell
