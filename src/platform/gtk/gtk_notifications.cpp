#include "platform/gtk/gtk_notifications.hpp"

#include <libnotify/notify.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/ipc/runtime.hpp"

namespace orvane::gtk {

namespace {

// One after another, on the blocking pool: libnotify keeps one connection and no lock.
boost::asio::strand<boost::asio::any_io_executor>& notification_strand() {
  static auto* strand =
      new boost::asio::strand<boost::asio::any_io_executor>(runtime::blocking_pool());
  return *strand;
}

void show_now(const std::string& app_name, const DesktopNotification& notification) {
  if (!notify_is_initted() && !notify_init(app_name.c_str())) return;
  NotifyNotification* shown = notify_notification_new(
      notification.title.c_str(), notification.body.empty() ? nullptr : notification.body.c_str(),
      nullptr);
  GError* error = nullptr;
  // Without a notification daemon this fails; the page asked for nothing it must know about.
  notify_notification_show(shown, &error);
  g_clear_error(&error);
  g_object_unref(shown);
}

}  // namespace

void LibnotifyService::show(DesktopNotification notification) {
  boost::asio::post(
      notification_strand(),
      [name = app_name_, notification = std::move(notification)] { show_now(name, notification); });
}

void grant_app_notifications(WebKitWebContext* context) {
  auto initialize = +[](WebKitWebContext* initialized, gpointer) {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(kAppOrigin);
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(initialized, allowed, nullptr);
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
  };
  // Asked again whenever a new web process needs the permissions.
  g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(initialize), nullptr);
  initialize(context, nullptr);
}

gboolean allow_notification_request(WebKitWebView* view, WebKitPermissionRequest* request) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !is_app_origin(uri)) return FALSE;
  webkit_permission_request_allow(request);
  return TRUE;
}

}  // namespace orvane::gtk
