/*
 * Connects a GtkWebWindow's toplevel and web view signals to small handlers. Each handler gets the
 * window back from the signal's data pointer and passes on its app and label: close requests, page
 * loads, web-process crashes, script dialogs and permission requests. attach_plugin_hooks keeps a
 * raw pointer to the window as callback data, so the window must outlive those connections. The
 * window's destroy and start_dragging both fail with the closed-window text once window_ is null.
 */
#include "platform/gtk/gtk_window_plugins.hpp"

#include "platform/app/ipc/page_listeners.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_dialogs.hpp"
#include "platform/gtk/gtk_notifications.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace orvane::gtk {

namespace {

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<GtkWebWindow*>(data);
  // TRUE keeps the window: its page got the request and decides.
  return hand_close_request_to_page(window->app(), window->label()) ? TRUE : FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<GtkWebWindow*>(data);
  // Only the start of a load clears listeners, so the old page's registrations are gone before the
  // new page can register its own; later load stages leave them alone.
  if (event == WEBKIT_LOAD_STARTED) page_listeners(window->app()).forget(window->label());
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* window = static_cast<GtkWebWindow*>(data);
  page_listeners(window->app()).forget(window->label());
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* window = static_cast<GtkWebWindow*>(data);
  return show_script_dialog(window->app(), window->label(), dialog);
}

// The window pointer is not needed here; the result is whatever allow_notification_request decides
// for this view and request.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  return allow_notification_request(view, request);
}

}  // namespace

void attach_plugin_hooks(GtkWebWindow& window, GtkWidget* toplevel, WebKitWebView* view) {
  g_signal_connect(toplevel, "delete-event", G_CALLBACK(&on_delete), &window);
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), &window);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated), &window);
  g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog), &window);
  g_signal_connect(view, "permission-request", G_CALLBACK(&on_permission_request), &window);
}

// The window plugin's acts on a GTK window.

Result<void> GtkWebWindow::destroy() {
  if (window_ == nullptr) return fail(kWindowClosedText);
  gtk_widget_destroy(window_);
  return {};
}

Result<void> GtkWebWindow::start_dragging() {
  if (window_ == nullptr) return fail(kWindowClosedText);
  // A missing seat, pointer or GdkWindow (for example an unrealized widget) ends the call with
  // success and no drag.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkWindow* surface = gtk_widget_get_window(window_);
  if (pointer == nullptr || surface == nullptr) return {};
  GdkModifierType state{};
  gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &state);
  // The page asks on a press; once the button is up again a move would follow the pointer
  // until the next click.
  if ((state & GDK_BUTTON1_MASK) == 0) return {};
  int x = 0;
  int y = 0;
  // gdk_device_get_position gives root (screen) coordinates, which is what
  // gtk_window_begin_move_drag expects.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(window_), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  return {};
}

}  // namespace orvane::gtk
