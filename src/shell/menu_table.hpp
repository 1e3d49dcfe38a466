// The rows of the application menu and the tray, generated from the menus of the command table
// (src/lib/commands.json) into build/generated/shell/menu_table.cpp.
#pragma once

#include <span>
#include <string_view>

#include "platform/app/ui/menu.hpp"

namespace orvane::shell {

// One row of a menu table. A submenu row names the table of its items.
struct MenuRow {
  enum class Kind { item, standard, separator, submenu };
  Kind kind;
  const char* label = "";
  const char* id = "";
  const char* accelerator = "";
  StandardItem standard = StandardItem::about;
  std::span<const MenuRow> children = {};
};

constexpr MenuRow menu_item_row(const char* label, const char* id, const char* accelerator = "") {
  return {MenuRow::Kind::item, label, id, accelerator};
}
constexpr MenuRow standard_row(StandardItem which) {
  return {MenuRow::Kind::standard, "", "", "", which};
}
constexpr MenuRow separator_row() { return {MenuRow::Kind::separator}; }
constexpr MenuRow submenu_row(const char* label, std::span<const MenuRow> children) {
  return {MenuRow::Kind::submenu, label, "", "", StandardItem::about, children};
}

// The menu bar's submenus; the first one's label is empty, for the product's name.
std::span<const MenuRow> menu_bar_rows();
std::span<const MenuRow> tray_rows();
// The ids handed to the pages by name: every item's the native side does not handle itself,
// outside the prefixes, and the ones no item carries.
std::span<const std::string_view> forwarded_menu_ids();
// Any id with one of these is handed to the pages.
std::span<const std::string_view> forwarded_menu_prefixes();

}  // namespace orvane::shell
