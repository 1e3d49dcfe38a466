// WebDriver automation on GTK: only for a process started with the automation flag.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace orvane::gtk {

class GtkApp;

// Allows automation on the shared context and answers each driver session: the session is told
// the application's name and version, and every browsing context it asks for is the window
// `main` (created then, once, when it does not exist yet).
void allow_automation(GtkApp& app, WebKitWebContext* context);

}  // namespace orvane::gtk
