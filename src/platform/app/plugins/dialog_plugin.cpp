/*
 * Routes dialog plugin calls to the DialogService held as application state and answers them
 * asynchronously. Each handler checks the arguments, moves the call's responder into a shared
 * pointer, and hands the service a callback that answers when the dialog is done.
 */
#include <boost/json/value.hpp>
#include <memory>

#include "platform/app/app_handle.hpp"
#include "platform/app/plugins/builtin_plugins.hpp"
#include "platform/app/plugins/dialogs.hpp"

namespace orvane {

namespace {

void show_message(Call& call, DialogService& service) {
  auto request = message_request(call);
  if (!request) return call.responder.answer(request.error());
  // The shared pointer lets the copyable std::function hold the responder, which the call no
  // longer owns after the move.
  auto responder = std::make_shared<Responder>(std::move(call.responder));
  service.show_message(call.window_label, std::move(*request), [responder](std::string answer) {
    responder->answer(boost::json::value(std::move(answer)));
  });
}

void show_file_dialog(Call& call, DialogService& service, Result<FileDialogRequest> request) {
  if (!request) return call.responder.answer(request.error());
  auto responder = std::make_shared<Responder>(std::move(call.responder));
  // A copy is kept because the request itself is moved into the service, while file_dialog_answer
  // still needs its mode and multiple flag.
  FileDialogRequest kept = *request;
  service.show_file_dialog(
      call.window_label, std::move(*request),
      [responder, kept = std::move(kept)](Result<std::vector<std::string>> paths) {
        if (!paths) return responder->answer(paths.error());
        auto answer = file_dialog_answer(kept, *paths);
        if (!answer) return responder->answer(answer.error());
        responder->answer(std::move(*answer));
      });
}

void handle_dialog(Call& call) {
  const bool known = call.name == "message" || call.name == "open" || call.name == "save";
  auto service = call.app->state<DialogService>();
  // The service is checked before the arguments, so without one even a malformed call answers
  // kNotSupportedText.
  if (!known || !service) return call.responder.answer(CommandError(kNotSupportedText));
  if (call.name == "message") return show_message(call, *service);
  if (call.name == "open") return show_file_dialog(call, *service, open_request(call));
  show_file_dialog(call, *service, save_request(call));
}

}  // namespace

Plugin dialog_plugin() {
  Plugin plugin = unsupported_plugin("dialog");
  plugin.handle = &handle_dialog;
  return plugin;
}

}  // namespace orvane
