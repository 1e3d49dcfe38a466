// Menus as data: the application menu and the tray menu are trees of these nodes, which a
// backend turns into its own widgets. Clicks on the program's own items come back as the
// item's id through the handler the application registers; standard items act by
// themselves and never reach it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ui/accelerator.hpp"
#include "platform/app/ui/image.hpp"

namespace orvane {

class AppHandle;

// Items whose action and text belong to the framework.
enum class StandardItem {
  about,
  hide,         // minimises the window, so a window without a tray icon is never lost
  hide_others,  // minimises the application's other windows
  show_all,     // shows and restores every window of the application
  quit,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  minimize,
  maximize,  // maximises, or restores a maximised window
};

struct MenuNode {
  enum class Kind { item, standard, separator, submenu };
  Kind kind = Kind::item;
  std::string label;  // items and submenus; standard items take the framework's text
  std::string id;     // the program's items only
  std::optional<Accelerator> accelerator;
  StandardItem standard = StandardItem::about;
  std::vector<MenuNode> children;  // submenus

  bool operator==(const MenuNode&) const = default;
};

// The top level of a menu: for the application menu, its submenus in order.
struct Menu {
  std::vector<MenuNode> nodes;
  bool operator==(const Menu&) const = default;
};

// The framework's own text and accelerator of a standard item ("&" marks the access key).
struct StandardItemText {
  const char* label;
  const char* accelerator;  // "" for none
  // True when the page's own editing handles the key, so the menu only shows it.
  bool page_handles_key;
};
StandardItemText standard_item_text(StandardItem item);

// Builders. An item's accelerator text is parsed here; one that does not parse fails the
// item with kMenuAcceleratorLead and the parser's text.
inline constexpr const char* kMenuAcceleratorLead = "cannot build the menu item: ";
Result<MenuNode> menu_item(std::string label, std::string id, std::string_view accelerator = {});
MenuNode standard_item(StandardItem item);
MenuNode separator_item();
MenuNode submenu(std::string label, std::vector<MenuNode> children);

// Every accelerator of the program's own items, with its item's id, in menu order.
struct BoundAccelerator {
  Accelerator accelerator;
  std::string id;
};
std::vector<BoundAccelerator> item_accelerators(const Menu& menu);

// Called on the event-loop thread with the id of the item that was chosen.
using MenuEventHandler = std::function<void(AppHandle& app, std::string_view id)>;

struct TraySpec {
  RgbaImage icon;
  std::string tooltip;
  Menu menu;  // its items directly, no submenus needed
  MenuEventHandler on_menu_event;
};

}  // namespace orvane
