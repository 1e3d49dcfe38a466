// Menus on GTK: menu bars and popup menus built from the menu data, and the matcher that
// fires menu accelerators.
//
// Design note: accelerators are not bound through GTK's accelerator groups, which compare
// the key's symbol after Shift and so never see Ctrl+Shift+1 (Shift turns the 1 into "!").
// The matcher compares the pressed key's hardware code with the codes that carry the
// accelerator's key, and the exact set of modifiers, so every accelerator fires once. The
// window consumes a matched key, so a page that also binds it does not act a second time, and
// acts on it once the keys typed before it are in the page (key_fence.hpp).
// The page's own editing keys (copy, paste, undo and the rest) are only shown in the menu:
// WebKit handles them in the page.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/ui/menu.hpp"

namespace orvane::gtk {

// What a chosen item names: one of the program's ids, or a standard item.
struct MenuTarget {
  std::string id;
  std::optional<StandardItem> standard;
};

using MenuAction = std::function<void(const MenuTarget& target)>;

// Floating widgets whose items call action when chosen.
GtkWidget* build_menu_bar(const Menu& menu, std::shared_ptr<const MenuAction> action);
GtkWidget* build_popup_menu(const Menu& menu, std::shared_ptr<const MenuAction> action);

class AcceleratorMatcher {
 public:
  AcceleratorMatcher() = default;
  explicit AcceleratorMatcher(const Menu& menu);

  // The item whose accelerator this key press is, if any.
  std::optional<MenuTarget> match(const GdkEventKey& event) const;
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    Accelerator accelerator;
    guint keyval;
    MenuTarget target;
  };
  std::vector<Entry> entries_;
};

}  // namespace orvane::gtk
