/*
 * Carries out the menu's standard items for one window. Window items act on the application's GTK
 * windows, and editing items run WebKit editing commands on that window's page.
 */
#include "platform/gtk/gtk_standard_items.hpp"

#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace orvane::gtk {

namespace {

// Does nothing once the window's webview is gone.
void edit(GtkWebWindow& window, const char* command) {
  if (WebKitWebView* view = window.web_view())
    webkit_web_view_execute_editing_command(view, command);
}

}  // namespace

void run_standard_item(GtkApp& app, GtkWebWindow& window, StandardItem item) {
  GtkWindow* gtk_window = window.gtk_window();
  // A closed window has no GTK window, so none of its items do anything.
  if (gtk_window == nullptr) return;
  switch (item) {
    case StandardItem::about:
      gtk_show_about_dialog(gtk_window, "program-name", app.product_name().c_str(), "version",
                            app.version().c_str(), nullptr);
      return;
    case StandardItem::hide:
    case StandardItem::minimize:
      gtk_window_iconify(gtk_window);
      return;
    case StandardItem::hide_others:
      // Skips the window the item was chosen in and any window already closed.
      for (const auto& [label, other] : app.web_windows()) {
        if (other.get() != &window && other->gtk_window()) gtk_window_iconify(other->gtk_window());
      }
      return;
    case StandardItem::show_all:
      // The results are ignored, so a closed window in the list does not keep the others from
      // being restored and shown.
      for (const auto& [label, other] : app.web_windows()) {
        (void)other->unminimize();
        (void)other->show();
      }
      return;
    case StandardItem::quit:
      app.exit(0);
      return;
    case StandardItem::maximize:
      // Toggles the window: a maximized window is restored, and any other window is maximized.
      if (gtk_window_is_maximized(gtk_window)) {
        gtk_window_unmaximize(gtk_window);
      } else {
        gtk_window_maximize(gtk_window);
      }
      return;
    case StandardItem::undo:
      return edit(window, WEBKIT_EDITING_COMMAND_UNDO);
    case StandardItem::redo:
      return edit(window, WEBKIT_EDITING_COMMAND_REDO);
    case StandardItem::cut:
      return edit(window, WEBKIT_EDITING_COMMAND_CUT);
    case StandardItem::copy:
      return edit(window, WEBKIT_EDITING_COMMAND_COPY);
    case StandardItem::paste:
      return edit(window, WEBKIT_EDITING_COMMAND_PASTE);
    case StandardItem::select_all:
      return edit(window, WEBKIT_EDITING_COMMAND_SELECT_ALL);
  }
}

}  // namespace orvane::gtk
