/*
 * Reads a notify call's options map into a DesktopNotification. The title is required and the body
 * defaults to empty, so a missing options map fails as a missing title.
 */
#include "platform/app/plugins/desktop_notifications.hpp"

#include "platform/app/plugins/plugin_args.hpp"

namespace orvane {

Result<DesktopNotification> notification_request(const Call& call) {
  auto options = PluginArgs(call).object("options");
  if (!options) return options.error();
  auto title = options->string("title");
  if (!title) return title.error();
  auto body = options->optional_string("body");
  if (!body) return body.error();
  return DesktopNotification{std::move(*title), body->value_or("")};
}

}  // namespace orvane
