/*
 * Implements the application in memory. It records emitted events, answers folder queries from a
 * settable root, keeps built windows by label and the specs they came from, and stores the menu
 * and tray. It can be made to refuse builds or menus, and lets a caller simulate menu and tray
 * clicks. mutex_ guards the events, the listener, the folder root and the exit status; the window,
 * menu and tray members are used without it. invoke runs a call handler synchronously and waits a
 * bounded time for its reply.
 */
#include "platform/fake/fake_app.hpp"

#include <future>

#include "platform/app/ipc/text_pattern.hpp"

namespace orvane::fake {

// A broadcast is recorded with no label; emit_to records the target label.
void FakeApp::emit(std::string_view event, const boost::json::value& payload) {
  record({std::string(event), std::nullopt, payload});
}

void FakeApp::emit_to(std::string_view label, std::string_view event,
                      const boost::json::value& payload) {
  record({std::string(event), std::string(label), payload});
}

// The event is appended and the listener copied under the lock, but the listener runs after the
// lock is released, so it may call members that take the lock.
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

// Without a root it fails with kNoFoldersText; with root "/tmp/x", config_dir gives
// "/tmp/x/config".
Result<std::string> FakeApp::folder(const char* name) const {
  std::lock_guard lock(mutex_);
  if (folder_root_.empty()) return fail(kNoFoldersText);
  return folder_root_ + "/" + name;
}

Result<std::string> FakeApp::config_dir() const { return folder("config"); }
Result<std::string> FakeApp::cache_dir() const { return folder("cache"); }
Result<std::string> FakeApp::data_dir() const { return folder("data"); }
Result<std::string> FakeApp::resource_dir() const { return folder("resources"); }

// Set without the lock, unlike the folder root.
void FakeApp::set_app_info(std::string name, std::string version, std::string identifier) {
  product_name_ = std::move(name);
  version_ = std::move(version);
  identifier_ = std::move(identifier);
}

void FakeApp::set_default_window_icon(std::optional<RgbaImage> icon) { icon_ = std::move(icon); }

std::shared_ptr<Window> FakeApp::get_window(std::string_view label) { return fake_window(label); }

// Returns nullptr for an unknown label.
std::shared_ptr<FakeWindow> FakeApp::fake_window(std::string_view label) {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<Window>> FakeApp::windows() {
  std::vector<std::shared_ptr<Window>> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

// Checks run in order: invalid label, taken label, then refusal. A refusal is therefore reported
// only for a valid, unused label, and any failure leaves built_ and windows_ unchanged. The window
// listener runs after the window is registered, so it can already find it by label.
Result<std::shared_ptr<Window>> FakeApp::build_window(const WindowSpec& window_spec) {
  if (!is_valid_window_label(window_spec.label))
    return fail(fill_placeholder(kWindowLabelInvalidPattern, window_spec.label));
  if (windows_.contains(window_spec.label))
    return fail(fill_placeholder(kWindowLabelTakenPattern, window_spec.label));
  if (refuse_builds_) return fail(*refuse_builds_);
  auto window = std::make_shared<FakeWindow>(*this, window_spec);
  windows_.emplace(window_spec.label, window);
  built_.push_back(window_spec);
  if (window_listener_) window_listener_(*window);
  return std::shared_ptr<Window>(window);
}

// Passing nullopt lets builds succeed again.
void FakeApp::refuse_window_builds(std::optional<std::string> text) {
  refuse_builds_ = std::move(text);
}

std::vector<WindowSpec> FakeApp::built_windows() const { return built_; }

void FakeApp::window_closed(const std::string& label) {
  windows_.erase(label);
  // As in the real application, the last window's close ends it.
  if (windows_.empty()) exit(0);
}

void FakeApp::exit(int status) {
  std::lock_guard lock(mutex_);
  // Only the first status is kept: exit(3) followed by exit(0) leaves 3.
  if (!exit_status_) exit_status_ = status;
}

std::optional<int> FakeApp::exit_status() const {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

std::vector<EmittedEvent> FakeApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void FakeApp::on_event(std::function<void(const EmittedEvent&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

Result<void> FakeApp::set_menu(const Menu& menu) {
  // With a failure preset, menu_ keeps its previous value.
  if (menu_failure_) return fail(*menu_failure_);
  menu_ = menu;
  return {};
}

Result<void> FakeApp::build_tray(const TraySpec& window_spec) {
  if (tray_failure_) return fail(*tray_failure_);
  tray_ = window_spec;
  return {};
}

void FakeApp::click_menu(std::string_view id) {
  // Without a registered menu handler the click does nothing, as does a tray click with no tray or
  // no tray handler.
  if (menu_handler_) menu_handler_(*this, id);
}

void FakeApp::click_tray(std::string_view id) {
  if (tray_ && tray_->on_menu_event) tray_->on_menu_event(*this, id);
}

// The responder fulfils a shared promise, so an answer that arrives after invoke has returned
// still has a live promise to write to. A handler that returns false is answered with the
// not-found text, by default "Command <name> not found".
CallOutcome invoke(AppHandle& app, const CallHandler& handler, std::string name, Payload payload,
                   std::string window_label, std::chrono::milliseconds timeout,
                   const std::function<std::string(std::string_view)>& not_found) {
  auto promise = std::make_shared<std::promise<CommandReply>>();
  auto answer = promise->get_future();
  Call call{std::move(name), std::move(payload), std::move(window_label), &app,
            Responder([promise](CommandReply reply) { promise->set_value(std::move(reply)); })};
  const bool handled = handler(call);
  if (!handled) {
    const std::string text =
        not_found ? not_found(call.name) : "Command " + call.name + " not found";
    call.responder.answer(CommandError(text));
  }
  // With a zero timeout only an answer given during the handler call counts; one that comes later
  // yields the time-limit error.
  if (answer.wait_for(timeout) != std::future_status::ready) {
    return CallOutcome{handled, CommandError("no answer within the time limit")};
  }
  // Constructed from the answer, not assigned: assigning a JSON value that lives in its own
  // allocator copies the whole tree.
  return CallOutcome{handled, answer.get()};
}

}  // namespace orvane::fake
