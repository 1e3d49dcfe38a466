/*
 * Registers the GTK implementation of each desktop service with the application, under the
 * interface the plugins ask for, then grants pages notification permission on the shared web
 * context.
 */
#include "platform/gtk/gtk_services.hpp"

#include <memory>

#include "platform/app/plugins/process_restart.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_clipboard.hpp"
#include "platform/gtk/gtk_dialogs.hpp"
#include "platform/gtk/gtk_notifications.hpp"
#include "platform/gtk/gtk_url_opener.hpp"

namespace orvane::gtk {

void install_gtk_services(GtkApp& app) {
  app.manage<DialogService>(std::make_shared<GtkDialogService>(app));
  app.manage<NotificationService>(std::make_shared<LibnotifyService>(app.product_name()));
  app.manage<UrlOpener>(std::make_shared<GioUrlOpener>(app));
  // Restarter is registered under its own type, since no interface is named.
  app.manage(std::make_shared<Restarter>());
  app.manage<ClipboardService>(std::make_shared<GtkClipboardService>());
  grant_app_notifications(app.web_context());
}

}  // namespace orvane::gtk
