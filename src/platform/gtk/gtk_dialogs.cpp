/*
 * Shows GTK dialogs without blocking: message dialogs and file choosers are presented at once and
 * answered later through callbacks, and the page's alert and confirm go through the registered
 * DialogService. Each shown dialog carries a heap record with its completion. For message dialogs
 * the destroy handler's notify frees the record, and both the response and destroy handlers answer
 * through it, at most once. For file choosers the response handler frees it. Parents are looked up
 * by window label; when none is found the dialog has no parent.
 */
#include "platform/gtk/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/app/ui/window.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace orvane::gtk {

namespace {

GtkWindow* window_of(GtkApp& app, std::string_view label) {
  // An unknown label, or a window that is not a GtkWebWindow, gives null.
  auto window = std::dynamic_pointer_cast<GtkWebWindow>(app.get_window(label));
  return window ? window->gtk_window() : nullptr;
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::info:
      return GTK_MESSAGE_INFO;
    case MessageKind::warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::question:
      return GTK_MESSAGE_QUESTION;
  }
  // Reached only for a value outside the enum's cases; it falls back to info.
  return GTK_MESSAGE_INFO;
}

// One shown message dialog: its request and the answer still owed. The dialog owns it.
struct PendingMessage {
  MessageDialogRequest request;
  DialogService::MessageDone done;
  bool answered = false;

  void answer(const std::string& text) {
    // The response handler answers and then destroys the dialog, which fires destroy; this flag
    // keeps done from running a second time.
    if (answered) return;
    answered = true;
    done(text);
  }
};

void message_response(GtkDialog* dialog, int response, gpointer data) {
  auto* pending = static_cast<PendingMessage*>(data);
  const auto& buttons = pending->request.buttons;
  // Buttons were added with their index as response id, so response 1 answers with buttons[1];
  // GTK's negative ids, such as the one for closing, fall to the close answer.
  if (response >= 0 && static_cast<std::size_t>(response) < buttons.size()) {
    pending->answer(buttons[static_cast<std::size_t>(response)].answer);
  } else {
    pending->answer(pending->request.close_answer);  // Escape, the close button
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A dialog that goes away with its parent window still answers, as if it had been closed.
void message_destroyed(GtkWidget*, gpointer data) {
  auto* pending = static_cast<PendingMessage*>(data);
  pending->answer(pending->request.close_answer);
}

// The destroy handler's notify, so the record lives as long as that handler; response runs before
// destroy and can still use it.
void free_pending(gpointer data, GClosure*) { delete static_cast<PendingMessage*>(data); }

GtkFileChooserAction chooser_action(FileDialogMode mode) {
  switch (mode) {
    case FileDialogMode::open_file:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
    case FileDialogMode::open_folder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialogMode::save:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // A lone "*" is kept as is, because the pattern built below would turn it into "*.*", which
      // needs a dot in the name.
      if (extension == "*") {
        gtk_file_filter_add_pattern(gtk_filter, "*");
        continue;
      }
      // GTK's patterns are case-sensitive; "*.md" should also find "NOTES.MD".
      std::string pattern = "*.";
      for (const char c : extension) {
        const char lower = static_cast<char>(g_ascii_tolower(c));
        const char upper = static_cast<char>(g_ascii_toupper(c));
        // Characters without case, such as digits, are copied; letters become a bracket pair, so
        // "md1" gives "*.[mM][dD]1".
        if (lower == upper) {
          pattern += c;
        } else {
          pattern += '[';
          pattern += lower;
          pattern += upper;
          pattern += ']';
        }
      }
      gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

void apply_default_path(GtkFileChooser* chooser, const FileDialogRequest& request) {
  if (!request.default_path) return;
  const std::string& path = *request.default_path;
  const bool absolute = g_path_is_absolute(path.c_str());
  // For save only the basename fills the name field; a relative "notes/a.txt" gives "a.txt" with
  // no folder set.
  if (request.mode == FileDialogMode::save) {
    gchar* name = g_path_get_basename(path.c_str());
    if (absolute) {
      gchar* folder = g_path_get_dirname(path.c_str());
      // The folder is set only when it exists; otherwise the chooser keeps its own start folder.
      if (g_file_test(folder, G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(chooser, folder);
      g_free(folder);
    }
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(name);
    return;
  }
  // Open modes ignore relative paths. An existing folder becomes the start folder, an existing
  // file is preselected, and a missing path changes nothing.
  if (!absolute) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_select_filename(chooser, path.c_str());
  }
}

struct PendingFiles {
  DialogService::FileDone done;
};

void files_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // Ownership is taken back at once, so the record is freed on every way out.
  std::unique_ptr<PendingFiles> pending(static_cast<PendingFiles*>(data));
  std::vector<std::string> paths;
  // Cancel or closing the chooser hands done an empty list.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = names; item != nullptr; item = item->next) {
      paths.emplace_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(names, g_free);
  }
  // The dialog holds the last reference the response handler may drop.
  g_object_unref(dialog);
  pending->done(std::move(paths));
}

struct PendingScriptDialog {
  WebKitScriptDialog* dialog;
  bool confirm;
};

}  // namespace

void GtkDialogService::show_message(std::string_view parent_label, MessageDialogRequest request,
                                    MessageDone done) {
  GtkWindow* parent = window_of(app_, parent_label);
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      message_type(request.kind), GTK_BUTTONS_NONE, "%s", request.message.c_str());
  std::string title = request.title;
  if (title.empty()) title = parent ? gtk_window_get_title(parent) : kDefaultWindowTitle;
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.buttons[i].label.c_str(),
                          static_cast<int>(i));
    if (request.buttons[i].affirmative) {
      // Each affirmative button overwrites the previous default, so with several the last one is
      // the default.
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<int>(i));
    }
  }
  auto* pending = new PendingMessage{std::move(request), std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(&message_response), pending);
  // Only this connection frees pending, so the response handler above relies on destroy coming
  // after it.
  g_signal_connect_data(dialog, "destroy", G_CALLBACK(&message_destroyed), pending, &free_pending,
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void GtkDialogService::show_file_dialog(std::string_view parent_label, FileDialogRequest request,
                                        FileDone done) {
  GtkWindow* parent = window_of(app_, parent_label);
  // An empty title passes null, leaving GTK's own title.
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(), parent,
                                  chooser_action(request.mode), nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser,
                                       request.multiple && request.mode != FileDialogMode::save);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  if (request.mode == FileDialogMode::save)
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, request.filters);
  apply_default_path(chooser, request);
  g_signal_connect(native, "response", G_CALLBACK(&files_response),
                   new PendingFiles{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

gboolean show_script_dialog(GtkApp& app, std::string_view label, WebKitScriptDialog* dialog) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE leaves prompts and leave-page dialogs to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  auto service = app.state<DialogService>();
  // Without a registered DialogService the webview shows its own dialog.
  if (!service) return FALSE;
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  GtkWindow* parent = window_of(app, label);
  std::string title = parent ? gtk_window_get_title(parent) : kDefaultWindowTitle;
  std::string message = webkit_script_dialog_get_message(dialog);
  MessageDialogRequest request = confirm ? confirm_request(std::move(title), std::move(message))
                                         : alert_request(std::move(title), std::move(message));
  // The page waits inside alert() or confirm() until the dialog is closed; the event loop
  // runs on meanwhile.
  auto pending = std::make_shared<PendingScriptDialog>(
      PendingScriptDialog{webkit_script_dialog_ref(dialog), confirm});
  // The shared record lets the callback be copied freely, while the dialog reference taken above
  // is released in the single call the answer guard allows.
  service->show_message(label, std::move(request), [pending](const std::string& answer) {
    // Only confirm carries a result; confirmed turns the answer text into it.
    if (pending->confirm)
      webkit_script_dialog_confirm_set_confirmed(pending->dialog, confirmed(answer));
    webkit_script_dialog_close(pending->dialog);
    webkit_script_dialog_unref(pending->dialog);
  });
  // TRUE tells WebKit the dialog is handled here, so it shows none itself.
  return TRUE;
}

}  // namespace orvane::gtk
