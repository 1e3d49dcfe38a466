/*
 * Answers the notification plugin's commands: permission queries always report granted, "notify"
 * builds its request from the call and passes it to the application's NotificationService, and any
 * other command, or an application without that service, answers not supported.
 */
#include <boost/json/value.hpp>

#include "platform/app/app_handle.hpp"
#include "platform/app/plugins/builtin_plugins.hpp"
#include "platform/app/plugins/desktop_notifications.hpp"

namespace orvane {

namespace {

void handle_notification(Call& call) {
  if (call.name == "is_permission_granted") return call.responder.answer(boost::json::value(true));
  if (call.name == "request_permission" || call.name == "permission_state") {
    return call.responder.answer(boost::json::value(kNotificationPermissionGranted));
  }
  if (call.name != "notify") return call.responder.answer(CommandError(kNotSupportedText));
  auto notification = notification_request(call);
  if (!notification) return call.responder.answer(notification.error());
  auto service = call.app->state<NotificationService>();
  if (!service) return call.responder.answer(CommandError(kNotSupportedText));
  // The request is moved into the service, and the page gets a null answer once show returns.
  service->show(std::move(*notification));
  call.responder.answer(boost::json::value(nullptr));
}

}  // namespace

Plugin notification_plugin() {
  Plugin plugin = unsupported_plugin("notification");
  plugin.handle = &handle_notification;
  return plugin;
}

}  // namespace orvane
