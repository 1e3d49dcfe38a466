// Desktop notifications on Linux: the notification plugin's through libnotify, and the page's
// own Notification object (the webview's), granted to the application's pages from the start.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/app/plugins/desktop_notifications.hpp"

namespace orvane::gtk {

// Shows notifications one after another on a thread of its own: talking to the notification
// daemon is a blocking D-Bus call, which must not hold up the event loop.
class LibnotifyService : public NotificationService {
 public:
  explicit LibnotifyService(std::string app_name) : app_name_(std::move(app_name)) {}
  void show(DesktopNotification notification) override;

 private:
  std::string app_name_;
};

// The application's own pages may show notifications without asking: their Notification
// permission reads "granted". Call before the first webview exists.
void grant_app_notifications(WebKitWebContext* context);

// The "permission-request" handler of a window's webview: a notification request of the
// application's pages is allowed; every other request keeps the webview's default (refused).
gboolean allow_notification_request(WebKitWebView* view, WebKitPermissionRequest* request);

}  // namespace orvane::gtk
