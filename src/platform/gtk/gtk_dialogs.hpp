// Native dialogs on GTK: message dialogs, the file and folder pickers and the save dialog,
// all shown without a nested main loop (never gtk_dialog_run), and the page's alert and
// confirm shown through them.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/app/plugins/dialogs.hpp"

namespace orvane::gtk {

class GtkApp;

class GtkDialogService : public DialogService {
 public:
  explicit GtkDialogService(GtkApp& app) : app_(app) {}
  void show_message(std::string_view parent_label, MessageDialogRequest request,
                    MessageDone done) override;
  void show_file_dialog(std::string_view parent_label, FileDialogRequest request,
                        FileDone done) override;

 private:
  GtkApp& app_;
};

// The "script-dialog" handler of a window's webview: alert and confirm become native dialogs,
// answered later while the page waits; prompts and leave-page questions stay the webview's.
gboolean show_script_dialog(GtkApp& app, std::string_view label, WebKitScriptDialog* dialog);

}  // namespace orvane::gtk
