// What the menu's standard items do on GTK, for the window whose menu they were chosen in.
#pragma once

#include "platform/app/ui/menu.hpp"

namespace orvane::gtk {

class GtkApp;
class GtkWebWindow;

// Editing items act through WebKit's editing commands on the window's page; "Hide" and
// "Minimize" minimise the window (so a window is never lost when no tray icon is shown);
// "Hide Others" minimises the other windows, "Show All" restores every window; "Exit" ends
// the application with status 0.
void run_standard_item(GtkApp& app, GtkWebWindow& window, StandardItem item);

}  // namespace orvane::gtk
