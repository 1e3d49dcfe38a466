// What a window's widgets do for the plugins: its close request goes to a page that takes it,
// a new page (or a crashed one) drops its listeners, alert and confirm become native dialogs,
// and the page's notification requests are allowed. The window plugin's destroy and
// start_dragging of GtkWebWindow are defined beside them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orvane::gtk {

class GtkWebWindow;

// Connected with the window as their data, so the window's own disconnection at its end
// removes them.
void attach_plugin_hooks(GtkWebWindow& window, GtkWidget* toplevel, WebKitWebView* view);

}  // namespace orvane::gtk
