#include "shell/app_menu.hpp"

#include <array>

#include "platform/app/app_handle.hpp"
#include "shell/capture_note.hpp"
#include "shell/window_actions.hpp"

namespace orvane::shell {

namespace {

// One row of a menu table. A submenu row names the table of its items.
struct Row {
  enum class Kind { item, standard, separator, submenu };
  Kind kind;
  const char* label = "";
  const char* id = "";
  const char* accelerator = "";
  StandardItem standard = StandardItem::about;
  std::span<const Row> children = {};
};

constexpr Row item(const char* label, const char* id, const char* accelerator = "") {
  return {Row::Kind::item, label, id, accelerator};
}
constexpr Row standard(StandardItem which) { return {Row::Kind::standard, "", "", "", which}; }
constexpr Row separator() { return {Row::Kind::separator}; }
constexpr Row nested(const char* label, std::span<const Row> children) {
  return {Row::Kind::submenu, label, "", "", StandardItem::about, children};
}

// The first submenu's label is the product's name, filled in when the menu is built.
constexpr Row kAppRows[] = {
    standard(StandardItem::about),
    separator(),
    item("Check for Updates…", "check-updates"),
    item("Settings…", "settings", "CmdOrCtrl+,"),
    separator(),
    standard(StandardItem::hide),
    standard(StandardItem::hide_others),
    standard(StandardItem::show_all),
    separator(),
    standard(StandardItem::quit),
};

constexpr Row kSaveAsRows[] = {
    item("Markdown (.md)", "save-as:md", "CmdOrCtrl+Shift+S"),
    item("Plain Text (.txt)", "save-as:txt"),
    item("Word (.docx)", "save-as:word"),
    item("PDF (.pdf)", "save-as:pdf"),
    item("HTML (.html)", "save-as:html"),
    item("JSON (.json)", "save-as:json"),
};

constexpr Row kFileRows[] = {
    item("New Note", "new-note", "CmdOrCtrl+N"),
    item("Duplicate", "duplicate", "CmdOrCtrl+D"),
    item("Quick Capture…", "quick-capture", "CmdOrCtrl+Alt+N"),
    item("New Tab", "new-tab", "CmdOrCtrl+T"),
    item("Reopen Closed Tab", "reopen-tab", "CmdOrCtrl+Shift+T"),
    item("New Window", "new-window", "CmdOrCtrl+Shift+N"),
    separator(),
    item("Open Folder…", "choose-folder", "CmdOrCtrl+Shift+O"),
    nested("Save As", kSaveAsRows),
    separator(),
    item("Save", "save", "CmdOrCtrl+S"),
    separator(),
    item("Close Tab", "close-tab", "CmdOrCtrl+W"),
    item("Close Window", "close-window", "CmdOrCtrl+Shift+W"),
    separator(),
    item("Export as Word…", "export-word", "CmdOrCtrl+Alt+E"),
    item("Export as PDF…", "export-pdf", "CmdOrCtrl+Alt+P"),
    separator(),
    item("Print…", "print", "CmdOrCtrl+P"),
};

constexpr Row kEditRows[] = {
    standard(StandardItem::undo),
    standard(StandardItem::redo),
    separator(),
    standard(StandardItem::cut),
    standard(StandardItem::copy),
    standard(StandardItem::paste),
    standard(StandardItem::select_all),
    separator(),
    item("Search…", "quick-open", "CmdOrCtrl+O"),
    item("Find in Note…", "find-note", "CmdOrCtrl+F"),
    item("Search All Notes…", "find", "CmdOrCtrl+Shift+F"),
};

// The headings and the to-do list name Ctrl itself, not CmdOrCtrl.
constexpr Row kFormatRows[] = {
    item("Heading 1", "fmt:h1", "Ctrl+Shift+1"),
    item("Heading 2", "fmt:h2", "Ctrl+Shift+2"),
    item("Heading 3", "fmt:h3", "Ctrl+Shift+3"),
    item("Paragraph", "fmt:p", "CmdOrCtrl+0"),
    separator(),
    item("Bold", "fmt:bold", "CmdOrCtrl+B"),
    item("Italic", "fmt:italic", "CmdOrCtrl+I"),
    item("Strikethrough", "fmt:strike", "CmdOrCtrl+Shift+X"),
    item("Code", "fmt:code", "CmdOrCtrl+E"),
    separator(),
    item("Link", "fmt:link", "CmdOrCtrl+K"),
    separator(),
    item("Bulleted List", "fmt:bullet", "CmdOrCtrl+Shift+8"),
    item("Numbered List", "fmt:numbered", "CmdOrCtrl+Shift+7"),
    item("To-do List", "fmt:todo", "Ctrl+Shift+4"),
    separator(),
    item("Quote", "fmt:quote", "CmdOrCtrl+Shift+."),
    item("Divider", "fmt:divider", "CmdOrCtrl+Shift+H"),
    separator(),
    item("Insert Table…", "insert-table", "CmdOrCtrl+Alt+T"),
};

constexpr Row kViewRows[] = {
    item("Back", "back", "CmdOrCtrl+["),
    item("Forward", "forward", "CmdOrCtrl+]"),
    item("Toggle Sidebar", "toggle-sidebar", "CmdOrCtrl+\\"),
    item("Outline", "toggle-outline"),
    separator(),
    item("Markdown Source", "toggle-source", "CmdOrCtrl+Shift+M"),
    separator(),
    item("Toggle Dark Mode", "toggle-dark", "CmdOrCtrl+Shift+L"),
};

constexpr Row kWindowRows[] = {
    standard(StandardItem::minimize),
    standard(StandardItem::maximize),
};

constexpr Row kHelpRows[] = {
    item("Shortcuts", "shortcuts", "CmdOrCtrl+/"),
    item("Orvane Website", "help-website"),
    item("Contact Support", "help-support"),
};

constexpr Row kTrayRows[] = {
    item("Quick Capture", "tray-capture"),
    item("Open Orvane", "tray-open"),
    separator(),
    item("Quit Orvane", "tray-quit"),
};

constexpr std::string_view kForwardedIds[] = {
    "new-note",       "settings",      "new-tab",       "forward",        "reopen-tab",
    "quick-open",     "back",          "find",          "save",           "save-as",
    "shortcuts",      "duplicate",     "find-note",     "close-tab",      "help-website",
    "help-support",   "close-window",  "insert-table",  "set-default-md", "toggle-sidebar",
    "toggle-outline", "choose-folder", "toggle-source", "check-updates",  "print",
    "export-word",    "export-pdf",    "toggle-dark",
};

Result<std::vector<MenuNode>> build_rows(std::span<const Row> rows) {
  std::vector<MenuNode> nodes;
  for (const Row& row : rows) {
    switch (row.kind) {
      case Row::Kind::item: {
        auto node = menu_item(row.label, row.id, row.accelerator);
        if (!node) return node.error();
        nodes.push_back(std::move(*node));
        break;
      }
      case Row::Kind::standard:
        nodes.push_back(standard_item(row.standard));
        break;
      case Row::Kind::separator:
        nodes.push_back(separator_item());
        break;
      case Row::Kind::submenu: {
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
  if (!windows->has_window(kMainWindowLabel)) (void)windows->open_main_window();
  (void)windows->show_and_focus(kMainWindowLabel);
}

void open_capture_window(AppHandle& app) {
  if (WindowActions* windows = window_actions(app)) (void)windows->open_capture_window();
}

}  // namespace

std::span<const std::string_view> forwarded_menu_ids() { return kForwardedIds; }

bool is_forwarded_menu_id(std::string_view id) {
  if (id.starts_with(kFormatIdPrefix) || id.starts_with(kSaveAsIdPrefix)) return true;
  for (const auto forwarded : kForwardedIds) {
    if (id == forwarded) return true;
  }
  return false;
}

Result<Menu> build_application_menu(std::string_view product_name) {
  const std::string app_label(product_name);
  const Row submenus[] = {
      nested(app_label.c_str(), kAppRows), nested("File", kFileRows), nested("Edit", kEditRows),
      nested("Format", kFormatRows),       nested("View", kViewRows), nested("Window", kWindowRows),
      nested("Help", kHelpRows),
  };
  auto nodes = build_rows(submenus);
  if (!nodes) return nodes.error();
  return Menu{std::move(*nodes)};
}

Result<Menu> build_tray_menu() {
  auto nodes = build_rows(kTrayRows);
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
  app.on_menu_event(&handle_menu_event);

  auto tray_menu = build_tray_menu();
  if (!tray_menu) return tray_menu.error();
  const auto& icon = app.default_window_icon();
  if (!icon) return {};
  TraySpec tray;
  tray.icon = *icon;
  set_tray_tooltip(tray);
  tray.menu = std::move(*tray_menu);
  tray.on_menu_event = &handle_tray_event;
  return app.build_tray(tray);
}

}  // namespace orvane::shell
