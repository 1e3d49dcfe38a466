/*
 * Turns menu data into GTK widgets and builds the key matcher for accelerators. fill and
 * build_item recurse over the nodes; each leaf item gets an activate handler whose heap closure
 * holds the shared action and the item's target and is freed with the handler. The matcher
 * collects the accelerators of program items and of standard items the page does not handle, and
 * resolves each key to a keyval once. On a key press it compares the exact modifiers and the
 * hardware keycode.
 */
#include "platform/gtk/gtk_menu.hpp"

namespace orvane::gtk {

namespace {

struct ItemClosure {
  std::shared_ptr<const MenuAction> action;
  MenuTarget target;
};

// The activate handler of every leaf item, which passes that item's target to the shared action.
void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto* closure = static_cast<const ItemClosure*>(data);
  (*closure->action)(closure->target);
}

void free_closure(gpointer data, GClosure*) { delete static_cast<ItemClosure*>(data); }

guint keyval_of(const Accelerator& accelerator) {
  const std::string name(keysym_name(accelerator.key));
  // A key without a keysym name becomes VoidSymbol, which the matcher drops.
  if (name.empty()) return GDK_KEY_VoidSymbol;
  return gdk_keyval_from_name(name.c_str());
}

GdkModifierType modifiers_of(const Accelerator& accelerator) {
  int mask = 0;
  if (accelerator.ctrl) mask |= GDK_CONTROL_MASK;
  // GDK names Alt MOD1.
  if (accelerator.alt) mask |= GDK_MOD1_MASK;
  if (accelerator.shift) mask |= GDK_SHIFT_MASK;
  if (accelerator.super) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

// "&" marks the access key in the framework's texts; GTK marks it with "_".
std::string mnemonic_label(const std::string& label) {
  std::string out;
  for (const char c : label) {
    // A literal underscore is doubled so GTK shows it rather than taking it as a mnemonic:
    // "&File_x" gives "_File__x".
    if (c == '_') {
      out += "__";
    } else if (c == '&') {
      out += '_';
    } else {
      out += c;
    }
  }
  return out;
}

GtkWidget* build_item(const MenuNode& node, const std::shared_ptr<const MenuAction>& action);

void fill(GtkMenuShell* shell, const std::vector<MenuNode>& nodes,
          const std::shared_ptr<const MenuAction>& action) {
  for (const MenuNode& node : nodes) {
    gtk_menu_shell_append(shell, build_item(node, action));
  }
}

GtkWidget* build_item(const MenuNode& node, const std::shared_ptr<const MenuAction>& action) {
  switch (node.kind) {
    case MenuNode::Kind::separator:
      return gtk_separator_menu_item_new();
    case MenuNode::Kind::submenu: {
      GtkWidget* item = gtk_menu_item_new_with_label(node.label.c_str());
      GtkWidget* menu = gtk_menu_new();
      fill(GTK_MENU_SHELL(menu), node.children, action);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
      return item;
    }
    case MenuNode::Kind::item:
    case MenuNode::Kind::standard:
      break;
  }
  const bool standard = node.kind == MenuNode::Kind::standard;
  // The program's labels are shown as they are; only the framework's texts carry access keys.
  GtkWidget* item = standard ? gtk_menu_item_new_with_mnemonic(mnemonic_label(node.label).c_str())
                             : gtk_menu_item_new_with_label(node.label.c_str());
  if (node.accelerator) {
    // Shown only: the matcher, not GTK, fires it.
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
    // Checked because the accel call needs an accel label, and the item's child is not assumed to
    // be one.
    if (GTK_IS_ACCEL_LABEL(label)) {
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval_of(*node.accelerator),
                                modifiers_of(*node.accelerator));
    }
  }
  // Program items and standard items both carry the node's id; standard ones also get their
  // standard value.
  auto* closure = new ItemClosure{action, MenuTarget{node.id, std::nullopt}};
  if (standard) closure->target.standard = node.standard;
  g_signal_connect_data(item, "activate", G_CALLBACK(&on_item_activate), closure, &free_closure,
                        GConnectFlags{});
  return item;
}

void collect(const std::vector<MenuNode>& nodes,
             std::vector<std::pair<Accelerator, MenuTarget>>& out) {
  for (const MenuNode& node : nodes) {
    // Nested bindings are appended before the following siblings; a submenu's own accelerator is
    // never collected.
    if (node.kind == MenuNode::Kind::submenu) collect(node.children, out);
    if (!node.accelerator) continue;
    if (node.kind == MenuNode::Kind::item) {
      out.push_back({*node.accelerator, MenuTarget{node.id, std::nullopt}});
    } else if (node.kind == MenuNode::Kind::standard &&
               !standard_item_text(node.standard).page_handles_key) {
      out.push_back({*node.accelerator, MenuTarget{"", node.standard}});
    }
  }
}

}  // namespace

GtkWidget* build_menu_bar(const Menu& menu, std::shared_ptr<const MenuAction> action) {
  GtkWidget* bar = gtk_menu_bar_new();
  fill(GTK_MENU_SHELL(bar), menu.nodes, action);
  return bar;
}

GtkWidget* build_popup_menu(const Menu& menu, std::shared_ptr<const MenuAction> action) {
  GtkWidget* popup = gtk_menu_new();
  fill(GTK_MENU_SHELL(popup), menu.nodes, action);
  return popup;
}

AcceleratorMatcher::AcceleratorMatcher(const Menu& menu) {
  std::vector<std::pair<Accelerator, MenuTarget>> bound;
  collect(menu.nodes, bound);
  for (auto& [accelerator, target] : bound) {
    const guint keyval = keyval_of(accelerator);
    // Entries whose key has no keyval are skipped and so never fire.
    if (keyval == GDK_KEY_VoidSymbol) continue;
    entries_.push_back({std::move(accelerator), keyval, std::move(target)});
  }
}

std::optional<MenuTarget> AcceleratorMatcher::match(const GdkEventKey& event) const {
  if (entries_.empty()) return std::nullopt;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event.window));
  GdkModifierType state = static_cast<GdkModifierType>(event.state);
  // Virtual modifiers such as Super are added from the keymap, since the raw state may carry them
  // only as a Mod bit.
  gdk_keymap_add_virtual_modifiers(keymap, &state);
  const bool ctrl = (state & GDK_CONTROL_MASK) != 0;
  const bool alt = (state & GDK_MOD1_MASK) != 0;
  const bool shift = (state & GDK_SHIFT_MASK) != 0;
  const bool super = (state & GDK_SUPER_MASK) != 0;
  for (const Entry& entry : entries_) {
    const Accelerator& wanted = entry.accelerator;
    // Modifiers must match exactly, so a Ctrl+1 binding does not fire on Ctrl+Shift+1.
    if (wanted.ctrl != ctrl || wanted.alt != alt || wanted.shift != shift ||
        wanted.super != super) {
      continue;
    }
    // Looked up per press, so a change of keyboard layout is followed.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    bool found = false;
    if (gdk_keymap_get_entries_for_keyval(keymap, entry.keyval, &keys, &count)) {
      for (gint i = 0; i < count && !found; ++i) {
        // Any keycode that produces the keyval, on any level or group, counts as a match.
        found = keys[i].keycode == event.hardware_keycode;
      }
      g_free(keys);
    }
    // The first matching entry wins, in the order collect built them.
    if (found) return entry.target;
  }
  return std::nullopt;
}

}  // namespace orvane::gtk
