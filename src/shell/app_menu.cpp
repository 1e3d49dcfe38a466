/*
 * Builds the application menu bar and the tray menu from row tables and routes their click ids.
 * build_menu_and_tray sets the menu bar and its handler first, then builds the tray when a default
 * window icon exists. handle_menu_event opens windows for two ids and forwards the listed ids to
 * the front end as a menu event; handle_tray_event opens and focuses the main window, opens the
 * capture window or quits.
 */
#include "shell/app_menu.hpp"

#include "platform/app/app_handle.hpp"
#include "shell/capture_note.hpp"
#include "shell/menu_table.hpp"
#include "shell/window_actions.hpp"

namespace orvane::shell {

namespace {

// Converts rows in order, submenus by calling itself on their children; the first item menu_item
// rejects ends the whole build with its error.
Result<std::vector<MenuNode>> build_rows(std::span<const MenuRow> rows) {
  std::vector<MenuNode> nodes;
  for (const MenuRow& row : rows) {
    switch (row.kind) {
      case MenuRow::Kind::item: {
        auto node = menu_item(row.label, row.id, row.accelerator);
        if (!node) return node.error();
        nodes.push_back(std::move(*node));
        break;
      }
      case MenuRow::Kind::standard:
        nodes.push_back(standard_item(row.standard));
        break;
      case MenuRow::Kind::separator:
        nodes.push_back(separator_item());
        break;
      case MenuRow::Kind::submenu: {
        auto children = build_rows(row.children);
        if (!children) return children.error();
        nodes.push_back(submenu(row.label, std::move(*children)));
        break;
      }
    }
  }
  return nodes;
}

void bring_up_main_window(AppHandle& app) {
  WindowActions* windows = window_actions(app);
  if (windows == nullptr) return;
  // A main window is opened only when none has the label, then shown and focused; failures of
  // either step are ignored.
  if (!windows->has_window(kMainWindowLabel)) (void)windows->open_main_window();
  (void)windows->show_and_focus(kMainWindowLabel);
}

void open_capture_window(AppHandle& app) {
  if (WindowActions* windows = window_actions(app)) (void)windows->open_capture_window();
}

}  // namespace

// Prefixes are checked before exact ids, so an id starting with a listed prefix is forwarded even
// when it is not in the id list.
bool is_forwarded_menu_id(std::string_view id) {
  for (const auto prefix : forwarded_menu_prefixes()) {
    if (id.starts_with(prefix)) return true;
  }
  for (const auto forwarded : forwarded_menu_ids()) {
    if (id == forwarded) return true;
  }
  return false;
}

Result<Menu> build_application_menu(std::string_view product_name) {
  auto nodes = build_rows(menu_bar_rows());
  if (!nodes) return nodes.error();
  // The table leaves the first submenu's label to the product's name.
  if (!nodes->empty()) nodes->front().label = std::string(product_name);
  return Menu{std::move(*nodes)};
}

Result<Menu> build_tray_menu() {
  auto nodes = build_rows(tray_rows());
  if (!nodes) return nodes.error();
  return Menu{std::move(*nodes)};
}

void set_tray_tooltip(TraySpec& tray) { tray.tooltip = kTrayTooltipText; }

void handle_menu_event(AppHandle& app, std::string_view id) {
  if (id == kNewWindowId) {
    if (WindowActions* windows = window_actions(app)) (void)windows->open_main_window();
    return;
  }
  if (id == kQuickCaptureId) return open_capture_window(app);
  // Ids not handled above and not forwarded are ignored.
  if (is_forwarded_menu_id(id)) app.emit(kMenuEvent, boost::json::value(boost::json::string(id)));
}

void handle_tray_event(AppHandle& app, std::string_view id) {
  if (id == kTrayOpenId) return bring_up_main_window(app);
  if (id == kTrayQuitId) return app.exit(0);
  if (id == kTrayCaptureId) return open_capture_window(app);
}

Result<void> build_menu_and_tray(AppHandle& app) {
  auto menu = build_application_menu(app.product_name());
  if (!menu) return menu.error();
  auto set = app.set_menu(*menu);
  if (!set) return set;
  // The handler is registered only after set_menu succeeds, so a failed menu gets none.
  app.on_menu_event(&handle_menu_event);

  auto tray_menu = build_tray_menu();
  if (!tray_menu) return tray_menu.error();
  const auto& icon = app.default_window_icon();
  // Without a default window icon no tray is built, and the result is still success.
  if (!icon) return {};
  TraySpec tray;
  tray.icon = *icon;
  set_tray_tooltip(tray);
  tray.menu = std::move(*tray_menu);
  tray.on_menu_event = &handle_tray_event;
  return app.build_tray(tray);
}

}  // namespace orvane::shell
