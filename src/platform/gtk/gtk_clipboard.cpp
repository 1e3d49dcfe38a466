#include "platform/gtk/gtk_clipboard.hpp"

#include <gtk/gtk.h>

#include <string>

namespace orvane::gtk {

namespace {

// The clipboard owns its copy of the text until another owner takes the selection.
void provide_text(GtkClipboard*, GtkSelectionData* data, guint, gpointer owned) {
  const auto* text = static_cast<const std::string*>(owned);
  gtk_selection_data_set_text(data, text->data(), static_cast<gint>(text->size()));
}

void release_text(GtkClipboard*, gpointer owned) { delete static_cast<std::string*>(owned); }

}  // namespace

Result<void> GtkClipboardService::write_text(std::string_view text) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return fail(kClipboardRefusedText);
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);

  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);

  // Unlike gtk_clipboard_set_text, this answers whether the selection was taken.
  auto* owned = new std::string(text);
  const gboolean taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count),
                                                     &provide_text, &release_text, owned);
  gtk_target_table_free(targets, count);
  if (!taken) {
    delete owned;  // not handed over: the clipboard calls no release for a refused owner
    return fail(kClipboardRefusedText);
  }
  // The text outlives the application: a clipboard manager may take a copy when it ends.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return {};
}

}  // namespace orvane::gtk
