/*
 * Lets a WebDriver session drive the application. allow_automation turns automation on for the
 * shared context and hooks each session's start; the start handler tells the session the product
 * name and, when it parses, the version, then routes every web-view request of that session to
 * GtkApp::automation_view.
 */
#include "platform/gtk/gtk_automation.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>

#include "platform/app/plugins/updater/semantic_version.hpp"
#include "platform/gtk/gtk_app.hpp"

namespace orvane::gtk {

namespace {

WebKitWebView* create_web_view(WebKitAutomationSession*, gpointer data) {
  // Owned by its window; the signal hands the view on without a reference.
  return static_cast<GtkApp*>(data)->automation_view();
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->product_name().c_str());
  // Set only when the version string parses, so "1.4.2" gives 1, 4, 2, while an unparsable one
  // leaves the session with a name and no version.
  if (auto version = updater::parse_semantic_version(app->version())) {
    webkit_application_info_set_version(info, static_cast<guint64>(version->major),
                                        static_cast<guint64>(version->minor),
                                        static_cast<guint64>(version->patch));
  }
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&create_web_view), app);
  std::fprintf(stderr, "automation session %s started\n",
               webkit_automation_session_get_id(session));
}

}  // namespace

void allow_automation(GtkApp& app, WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(&automation_started), &app);
}

}  // namespace orvane::gtk
