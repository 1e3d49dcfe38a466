// The desktop services the plugins ask for, as GTK provides them: installed into the
// application's state when it is built (dialogs, notifications, the outside-address opener,
// the clipboard), with the page's Notification permission granted.
#pragma once

namespace orvane::gtk {

class GtkApp;

void install_gtk_services(GtkApp& app);

}  // namespace orvane::gtk
