// Native dialogs as the dialog plugin and the page's alert and confirm use them: the requests
// (read from a page's arguments), the answers the page receives, and the service a backend
// provides to show them.
//
// Design note: a dialog never blocks the event loop. The service shows it and returns at once;
// the answer arrives later, once, on the event-loop thread, through the callback. The backend
// installs its service as application state (AppHandle::manage<DialogService>); without one
// the dialog commands answer kNotSupportedText.
#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"

namespace orvane {

inline constexpr const char* kMessageButtonsReason =
    "expected \"Ok\", \"OkCancel\", \"YesNo\" or {\"OkCancelCustom\": [ok, cancel]}";
inline constexpr const char* kMessageKindReason = "expected \"info\", \"warning\" or \"error\"";
inline constexpr const char* kFiltersReason =
    "expected a list of {\"name\": text, \"extensions\": [text, ...]}";
inline constexpr const char* kChosenPathNotUtf8Text = "the chosen path is not valid UTF-8 text";

// The buttons' answers, as the page reads them.
inline constexpr const char* kOkAnswer = "Ok";
inline constexpr const char* kCancelAnswer = "Cancel";
inline constexpr const char* kYesAnswer = "Yes";
inline constexpr const char* kNoAnswer = "No";

enum class MessageKind { info, warning, error, question };

struct DialogButton {
  std::string label;         // what the button shows; "_" marks its mnemonic
  std::string answer;        // what the page receives when it is pressed
  bool affirmative = false;  // the default button, which Return presses
};

struct MessageDialogRequest {
  std::string title;  // empty: the calling window's title
  std::string message;
  MessageKind kind = MessageKind::info;
  std::vector<DialogButton> buttons;  // negative ones first, the affirmative one last
  std::string close_answer;           // answered when the dialog is closed without a button
  bool operator==(const MessageDialogRequest&) const = default;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for every file
  bool operator==(const FileFilter&) const = default;
};

enum class FileDialogMode { open_file, open_folder, save };

struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::open_file;
  std::string title;  // empty: the dialog's own title
  bool multiple = false;
  std::optional<std::string> default_path;  // a folder, a file, or a bare file name to save as
  std::vector<FileFilter> filters;
  bool operator==(const FileDialogRequest&) const = default;
};

// Reads plugin:dialog|message {message, title?, kind?, buttons?}. Buttons "Ok" (the default),
// "OkCancel", "YesNo" or {"OkCancelCustom": [ok, cancel]}; closing answers what the negative
// button would ("Cancel", "No", the custom cancel label), or "Ok" when that is the only one.
Result<MessageDialogRequest> message_request(const Call& call);
// Reads plugin:dialog|open {options: {title?, directory?, multiple?, defaultPath?, filters?}}.
Result<FileDialogRequest> open_request(const Call& call);
// Reads plugin:dialog|save {options: {title?, defaultPath?, filters?}}.
Result<FileDialogRequest> save_request(const Call& call);

// What the page receives for the chosen paths (none: cancelled): null when nothing was
// chosen; for open, the path, or the list of paths when `multiple` was asked for; for save,
// the path. A path that is not UTF-8 cannot reach the page and fails.
Result<boost::json::value> file_dialog_answer(const FileDialogRequest& request,
                                              const std::vector<std::string>& paths);

// The page's alert (one button) and confirm (yes or no), shown as native dialogs.
MessageDialogRequest alert_request(std::string title, std::string message);
MessageDialogRequest confirm_request(std::string title, std::string message);
bool confirmed(const std::string& answer);

class DialogService {
 public:
  using MessageDone = std::function<void(std::string answer)>;
  // The chosen paths; none when the user cancelled.
  using FileDone = std::function<void(Result<std::vector<std::string>> paths)>;

  virtual ~DialogService() = default;
  // Shows the dialog over the window with this label (on its own when there is none).
  virtual void show_message(std::string_view parent_label, MessageDialogRequest request,
                            MessageDone done) = 0;
  virtual void show_file_dialog(std::string_view parent_label, FileDialogRequest request,
                                FileDone done) = 0;
};

}  // namespace orvane
