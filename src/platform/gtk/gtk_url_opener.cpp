/*
 * Opens addresses with the desktop's default handler through GIO without blocking. The address and
 * the completion callback travel as a heap PendingLaunch to launched. launched reports success or
 * the error to the callback, or prints the error when no callback was given.
 */
#include "platform/gtk/gtk_url_opener.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <memory>

#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace orvane::gtk {

namespace {

struct PendingLaunch {
  std::string url;
  UrlOpener::Done done;
};

void launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back the PendingLaunch allocated by launch_outside_address, and frees it on every return
  // path.
  std::unique_ptr<PendingLaunch> pending(static_cast<PendingLaunch*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    if (pending->done) pending->done({});
    return;
  }
  const std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  if (pending->done) {
    pending->done(fail_with(kOpenAddressFailedLead, text));
  } else {
    std::fprintf(stderr, "could not open %s: %s\n", pending->url.c_str(), text.c_str());
  }
}

}  // namespace

void launch_outside_address(GtkWindow* parent, const std::string& url, UrlOpener::Done done) {
  // Without a parent window, the default display supplies the launch context.
  GdkDisplay* display =
      parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
  g_app_info_launch_default_for_uri_async(url.c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr,
                                          &launched, new PendingLaunch{url, std::move(done)});
  g_object_unref(context);
}

void GioUrlOpener::open(std::string_view parent_label, std::string url, Done done) {
  // A label with no GTK window behind it still opens the address, just with no parent.
  auto window = std::dynamic_pointer_cast<GtkWebWindow>(app_.get_window(parent_label));
  launch_outside_address(window ? window->gtk_window() : nullptr, url, std::move(done));
}

}  // namespace orvane::gtk
