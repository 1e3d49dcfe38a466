// Desktop notifications as the notification plugin shows them, and the service a backend
// provides for them.
//
// Design note: showing is fire and forget. A desktop without a notification daemon shows
// nothing and reports nothing, so a page never fails for want of one. The page's own
// Notification object is the webview's, with the application's pages granted from the start.
#pragma once

#include <string>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"

namespace orvane {

struct DesktopNotification {
  std::string title;
  std::string body;  // may be empty
  bool operator==(const DesktopNotification&) const = default;
};

// The permission the page's notification commands report: always granted on this platform.
inline constexpr const char* kNotificationPermissionGranted = "granted";

// Reads plugin:notification|notify {options: {title, body?}}.
Result<DesktopNotification> notification_request(const Call& call);

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // Any thread; returns at once.
  virtual void show(DesktopNotification notification) = 0;
};

}  // namespace orvane
