/*
 * Turns dialog plugin arguments into MessageDialogRequest and FileDialogRequest values, and turns
 * the paths a file dialog returns into the page's answer. The readers use PluginArgs and check
 * arguments in a fixed order, so a call with several faults always reports the same one. Message
 * buttons are built negative first and affirmative last, with close_answer set to the negative
 * button's answer, or to Ok when that is the only button. Open and save share common_file_request.
 * file_dialog_answer needs the same request to choose between a single path and a list.
 * alert_request and confirm_request build fixed requests without any page arguments.
 */
#include "platform/app/plugins/dialogs.hpp"

#include <boost/json.hpp>

#include "common/utf8.hpp"
#include "platform/app/plugins/plugin_args.hpp"

namespace orvane {

namespace json = boost::json;

namespace {

// A label shown as written: "_" would otherwise mark a mnemonic.
std::string literal_label(std::string_view text) {
  // Doubling each underscore shows it literally, so "Save_as" becomes "Save__as".
  std::string label;
  for (const char c : text) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

// The leading underscore marks the mnemonic, and OK is the affirmative button, which Return
// presses.
DialogButton ok_button() { return {"_OK", kOkAnswer, true}; }
DialogButton cancel_button() { return {"_Cancel", kCancelAnswer, false}; }

Result<MessageKind> kind_of(const PluginArgs& args) {
  auto kind = args.optional_string("kind");
  if (!kind) return kind.error();
  // A missing kind means info. "question" is refused here, and only confirm_request uses that
  // kind.
  if (!*kind || **kind == "info") return MessageKind::info;
  if (**kind == "warning") return MessageKind::warning;
  if (**kind == "error") return MessageKind::error;
  return args.invalid("kind", kMessageKindReason);
}

// Fills the buttons and the answer on close.
Result<void> read_buttons(const PluginArgs& args, MessageDialogRequest& request) {
  const json::value* buttons = args.find("buttons");
  auto refuse = [&] { return args.invalid("buttons", kMessageButtonsReason); };
  // find counts a null buttons value as absent, so null also gives the single Ok button.
  if (buttons == nullptr || (buttons->is_string() && buttons->get_string() == "Ok")) {
    request.buttons = {ok_button()};
    request.close_answer = kOkAnswer;
    return {};
  }
  if (buttons->is_string() && buttons->get_string() == "OkCancel") {
    request.buttons = {cancel_button(), ok_button()};
    request.close_answer = kCancelAnswer;
    return {};
  }
  if (buttons->is_string() && buttons->get_string() == "YesNo") {
    request.buttons = {{"_No", kNoAnswer, false}, {"_Yes", kYesAnswer, true}};
    request.close_answer = kNoAnswer;
    return {};
  }
  const json::object* object = buttons->if_object();
  // The map must hold exactly the one key OkCancelCustom, so any extra key is refused.
  if (object == nullptr || object->size() != 1) return refuse();
  const json::value* custom = object->if_contains("OkCancelCustom");
  if (custom == nullptr || !custom->is_array() || custom->get_array().size() != 2) return refuse();
  const json::array& labels = custom->get_array();
  if (!labels[0].is_string() || !labels[1].is_string()) return refuse();
  // The first label is the affirmative one and the second the negative one. ["Delete", "Keep"]
  // gives the buttons Keep then Delete, and closing the dialog answers "Keep".
  const std::string ok(labels[0].get_string());
  const std::string cancel(labels[1].get_string());
  // Two equal labels would make closing the dialog read as the affirmative answer.
  if (ok.empty() || cancel.empty() || ok == cancel) return refuse();
  // Only the labels are escaped for display; the answers stay the raw text the page passed.
  request.buttons = {{literal_label(cancel), cancel, false}, {literal_label(ok), ok, true}};
  request.close_answer = cancel;
  return {};
}

Result<std::vector<FileFilter>> filters_of(const PluginArgs& options) {
  std::vector<FileFilter> filters;
  const json::value* value = options.find("filters");
  // An absent or null filters value gives no filters, the same as an empty array.
  if (value == nullptr) return filters;
  auto refuse = [&] { return options.invalid("filters", kFiltersReason); };
  if (!value->is_array()) return refuse();
  for (const json::value& item : value->get_array()) {
    const json::object* object = item.if_object();
    if (object == nullptr) return refuse();
    const json::value* name = object->if_contains("name");
    const json::value* extensions = object->if_contains("extensions");
    if (name == nullptr || !name->is_string() || extensions == nullptr || !extensions->is_array()) {
      return refuse();
    }
    // An empty extensions array is accepted and gives a filter with no extensions.
    FileFilter filter{std::string(name->get_string()), {}};
    for (const json::value& extension : extensions->get_array()) {
      if (!extension.is_string() || extension.get_string().empty()) return refuse();
      std::string text(extension.get_string());
      // "md" and ".md" mean the same.
      if (text.front() == '.') text.erase(0, 1);
      // Only one leading dot is removed, so "..md" stays ".md", and "." alone becomes empty and is
      // refused.
      if (text.empty()) return refuse();
      filter.extensions.push_back(std::move(text));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// The options every file dialog shares: title, default path, filters.
Result<FileDialogRequest> common_file_request(const PluginArgs& options, FileDialogMode mode) {
  FileDialogRequest request;
  request.mode = mode;
  auto title = options.optional_string("title");
  if (!title) return title.error();
  request.title = title->value_or("");
  auto default_path = options.optional_string("defaultPath");
  if (!default_path) return default_path.error();
  // An empty defaultPath is left unset, the same as an absent one.
  if (*default_path && !(*default_path)->empty()) request.default_path = **default_path;
  auto filters = filters_of(options);
  if (!filters) return filters.error();
  request.filters = std::move(*filters);
  return request;
}

}  // namespace

Result<MessageDialogRequest> message_request(const Call& call) {
  const PluginArgs args(call);
  MessageDialogRequest request;
  auto message = args.string("message");
  if (!message) return message.error();
  request.message = std::move(*message);
  auto title = args.optional_string("title");
  if (!title) return title.error();
  request.title = title->value_or("");
  auto kind = kind_of(args);
  if (!kind) return kind.error();
  request.kind = *kind;
  auto buttons = read_buttons(args, request);
  if (!buttons) return buttons.error();
  return request;
}

Result<FileDialogRequest> open_request(const Call& call) {
  auto options = PluginArgs(call).object("options");
  if (!options) return options.error();
  // directory is read first because it chooses the mode that the shared options are built with.
  auto directory = options->flag("directory", false);
  if (!directory) return directory.error();
  auto request = common_file_request(
      *options, *directory ? FileDialogMode::open_folder : FileDialogMode::open_file);
  if (!request) return request;
  // multiple is read after the shared options, so a bad filter is reported before a bad multiple.
  auto multiple = options->flag("multiple", false);
  if (!multiple) return multiple.error();
  request->multiple = *multiple;
  return request;
}

Result<FileDialogRequest> save_request(const Call& call) {
  auto options = PluginArgs(call).object("options");
  if (!options) return options.error();
  // save reads neither directory nor multiple, so multiple stays false and the answer is always a
  // single path.
  return common_file_request(*options, FileDialogMode::save);
}

Result<json::value> file_dialog_answer(const FileDialogRequest& request,
                                       const std::vector<std::string>& paths) {
  // Every path is checked before anything is answered, so one non-UTF-8 path fails the whole
  // answer.
  for (const std::string& path : paths) {
    if (!is_valid_utf8(path)) return fail(kChosenPathNotUtf8Text);
  }
  if (paths.empty()) return json::value(nullptr);
  if (request.mode != FileDialogMode::save && request.multiple) {
    json::array list;
    for (const std::string& path : paths) list.emplace_back(path);
    return json::value(std::move(list));
  }
  // Without multiple, only the first path is returned, even if the service gave several.
  return json::value(paths.front());
}

MessageDialogRequest alert_request(std::string title, std::string message) {
  MessageDialogRequest request;
  request.title = std::move(title);
  request.message = std::move(message);
  request.kind = MessageKind::info;
  request.buttons = {ok_button()};
  request.close_answer = kOkAnswer;
  return request;
}

MessageDialogRequest confirm_request(std::string title, std::string message) {
  MessageDialogRequest request;
  request.title = std::move(title);
  request.message = std::move(message);
  request.kind = MessageKind::question;
  // The kind is question, with No before Yes. Closing the dialog answers No, which confirmed reads
  // as a refusal.
  request.buttons = {{"_No", kNoAnswer, false}, {"_Yes", kYesAnswer, true}};
  request.close_answer = kNoAnswer;
  return request;
}

// Only the exact Yes answer counts, so a close answer of No, or any other text, gives false.
bool confirmed(const std::string& answer) { return answer == kYesAnswer; }

}  // namespace orvane
