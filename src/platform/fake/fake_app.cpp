#include "platform/fake/fake_app.hpp"

#include <future>

namespace orvane::fake {

void FakeApp::emit(std::string_view event, const boost::json::value& payload) {
  record({std::string(event), std::nullopt, payload});
}

void FakeApp::emit_to(std::string_view label, std::string_view event,
                      const boost::json::value& payload) {
  record({std::string(event), std::string(label), payload});
}

void FakeApp::record(EmittedEvent event) {
  std::function<void(const EmittedEvent&)> listener;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    listener = listener_;
  }
  if (listener) listener(event);
}

void FakeApp::set_folder_root(std::string root) {
  std::lock_guard lock(mutex_);
  folder_root_ = std::move(root);
}

Result<std::string> FakeApp::folder(const char* name) const {
  std::lock_guard lock(mutex_);
  if (folder_root_.empty()) return fail(kNoFoldersText);
  return folder_root_ + "/" + name;
}

Result<std::string> FakeApp::config_dir() const { return folder("config"); }
Result<std::string> FakeApp::cache_dir() const { return folder("cache"); }
Result<std::string> FakeApp::data_dir() const { return folder("data"); }
Result<std::string> FakeApp::resource_dir() const { return folder("resources"); }

std::vector<EmittedEvent> FakeApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void FakeApp::on_event(std::function<void(const EmittedEvent&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

CallOutcome invoke(AppHandle& app, const CallHandler& handler, std::string name, Payload payload,
                   std::string window_label, std::chrono::milliseconds timeout,
                   const std::function<std::string(std::string_view)>& not_found) {
  auto promise = std::make_shared<std::promise<CommandReply>>();
  auto answer = promise->get_future();
  Call call{std::move(name), std::move(payload), std::move(window_label), &app,
            Responder([promise](CommandReply reply) { promise->set_value(std::move(reply)); })};
  CallOutcome outcome;
  outcome.handled = handler(call);
  if (!outcome.handled) {
    const std::string text =
        not_found ? not_found(call.name) : "Command " + call.name + " not found";
    call.responder.answer(CommandError(text));
  }
  if (answer.wait_for(timeout) != std::future_status::ready) {
    outcome.reply = CommandError("no answer within the time limit");
    return outcome;
  }
  outcome.reply = answer.get();
  return outcome;
}

}  // namespace orvane::fake
