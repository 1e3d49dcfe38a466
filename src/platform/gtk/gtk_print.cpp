// Printing a window's page through WebKit's print operation.
#include <webkit2/webkit2.h>

#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/main_thread.hpp"

namespace orvane::gtk {

Result<void> GtkWebWindow::print() {
  if (window_ == nullptr || view_ == nullptr) return fail(kWindowClosedText);
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  GtkWidget* parent = GTK_WIDGET(g_object_ref(window_));
  // The dialog runs a loop of its own until it closes; the calling page gets its answer
  // first instead of waiting for the user.
  defer_on_main([operation, parent] {
    if (gtk_widget_get_visible(parent) && !gtk_widget_in_destruction(parent)) {
      webkit_print_operation_run_dialog(operation, GTK_WINDOW(parent));
    }
    g_object_unref(operation);
    g_object_unref(parent);
  });
  return {};
}

}  // namespace orvane::gtk
