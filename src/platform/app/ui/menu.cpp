/*
 * Builds MenuNode values of each kind, fills standard items from a fixed table of the framework's
 * labels and accelerators, and walks a menu tree to gather the accelerators of the program's own
 * items together with their ids.
 */
#include "platform/app/ui/menu.hpp"

#include <cstdlib>

namespace orvane {

// Editing items report page_handles_key true; for the other items it is false.
StandardItemText standard_item_text(StandardItem item) {
  switch (item) {
    case StandardItem::about:
      return {"&About", "", false};
    case StandardItem::hide:
      return {"&Hide", "", false};
    case StandardItem::hide_others:
      return {"Hide Others", "", false};
    case StandardItem::show_all:
      return {"Show All", "", false};
    case StandardItem::quit:
      return {"&Exit", "Ctrl+Q", false};
    case StandardItem::undo:
      return {"Undo", "Ctrl+Z", true};
    case StandardItem::redo:
      return {"Redo", "Ctrl+Y", true};
    case StandardItem::cut:
      return {"Cu&t", "Ctrl+X", true};
    case StandardItem::copy:
      return {"&Copy", "Ctrl+C", true};
    case StandardItem::paste:
      return {"&Paste", "Ctrl+V", true};
    case StandardItem::select_all:
      return {"Select &All", "Ctrl+A", true};
    case StandardItem::minimize:
      return {"&Minimize", "", false};
    case StandardItem::maximize:
      return {"Ma&ximize", "", false};
  }
  // Reached only for a value outside the enumerators handled above.
  std::abort();  // invariant: every item is listed above
}

Result<MenuNode> menu_item(std::string label, std::string id, std::string_view accelerator) {
  MenuNode node;
  node.kind = MenuNode::Kind::item;
  node.label = std::move(label);
  node.id = std::move(id);
  // An empty text means no accelerator, and node.accelerator stays nullopt.
  if (!accelerator.empty()) {
    auto parsed = parse_accelerator(accelerator);
    // The failure carries kMenuAcceleratorLead together with the parser's message, which already
    // names the offending text.
    if (!parsed) return fail_with(kMenuAcceleratorLead, parsed.message());
    node.accelerator = std::move(*parsed);
  }
  return node;
}

MenuNode standard_item(StandardItem item) {
  MenuNode node;
  node.kind = MenuNode::Kind::standard;
  node.standard = item;
  const StandardItemText text = standard_item_text(item);
  node.label = text.label;
  // An empty C string marks "no accelerator" in the table, so checking the first byte suffices.
  if (text.accelerator[0] != '\0') {
    auto parsed = parse_accelerator(text.accelerator);
    if (!parsed) std::abort();  // invariant: the texts above parse
    node.accelerator = std::move(*parsed);
  }
  return node;
}

MenuNode separator_item() {
  MenuNode node;
  node.kind = MenuNode::Kind::separator;
  return node;
}

MenuNode submenu(std::string label, std::vector<MenuNode> children) {
  MenuNode node;
  node.kind = MenuNode::Kind::submenu;
  node.label = std::move(label);
  node.children = std::move(children);
  return node;
}

namespace {

// Depth-first, so a submenu's items come before its later siblings and the output follows menu
// order. Standard items are left out even when they have accelerators such as "Ctrl+Q", and
// separators are skipped.
void collect(const std::vector<MenuNode>& nodes, std::vector<BoundAccelerator>& out) {
  for (const auto& node : nodes) {
    if (node.kind == MenuNode::Kind::submenu) collect(node.children, out);
    if (node.kind == MenuNode::Kind::item && node.accelerator) {
      out.push_back({*node.accelerator, node.id});
    }
  }
}

}  // namespace

std::vector<BoundAccelerator> item_accelerators(const Menu& menu) {
  std::vector<BoundAccelerator> out;
  collect(menu.nodes, out);
  return out;
}

}  // namespace orvane
