/*
 * Each fake records what it was asked under its own mutex and answers through the caller's
 * callback at once, so a test can read the records from any thread. Dialog answers come from
 * queues a test fills beforehand, and each dialog takes one answer, in order.
 * install_fake_services puts a fresh set into the app's managed state under the service interfaces
 * and returns the same shared objects, so the test scripts the very instances the application
 * uses.
 */
#include "platform/fake/fake_services.hpp"

namespace orvane::fake {

void FakeDialogs::press(std::string answer) {
  std::lock_guard lock(mutex_);
  presses_.push_back(std::move(answer));
}

void FakeDialogs::choose(Result<std::vector<std::string>> paths) {
  std::lock_guard lock(mutex_);
  choices_.push_back(std::move(paths));
}

std::vector<FakeDialogs::Message> FakeDialogs::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<FakeDialogs::Files> FakeDialogs::file_dialogs() const {
  std::lock_guard lock(mutex_);
  return files_;
}

void FakeDialogs::show_message(std::string_view parent_label, MessageDialogRequest request,
                               MessageDone done) {
  // With nothing queued, the dialog answers with its close answer, as if it were dismissed.
  std::string answer = request.close_answer;
  {
    std::lock_guard lock(mutex_);
    if (!presses_.empty()) {
      answer = std::move(presses_.front());
      presses_.pop_front();
    }
    messages_.push_back({std::string(parent_label), std::move(request)});
  }
  // done is called after the lock is released, so a callback that opens another dialog or reads
  // the records does not wait on this mutex.
  done(std::move(answer));
}

void FakeDialogs::show_file_dialog(std::string_view parent_label, FileDialogRequest request,
                                   FileDone done) {
  // Default: an empty list, which stands for a cancelled dialog.
  Result<std::vector<std::string>> chosen = std::vector<std::string>();
  {
    std::lock_guard lock(mutex_);
    if (!choices_.empty()) {
      chosen = std::move(choices_.front());
      choices_.pop_front();
    }
    files_.push_back({std::string(parent_label), std::move(request)});
  }
  done(std::move(chosen));
}

void FakeNotifications::show(DesktopNotification notification) {
  std::lock_guard lock(mutex_);
  shown_.push_back(std::move(notification));
}

std::vector<DesktopNotification> FakeNotifications::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void FakeUrlOpener::open(std::string_view parent_label, std::string url, Done done) {
  std::optional<std::string> failure;
  {
    std::lock_guard lock(mutex_);
    // Recorded even when the launch is set to fail.
    opened_.push_back(std::string(parent_label) + " " + url);
    // Copied under the lock, so done runs unlocked with the failure that was set at the time of
    // the call.
    failure = failure_;
  }
  if (failure) return done(fail_with(kOpenAddressFailedLead, *failure));
  done({});
}

std::vector<std::string> FakeUrlOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void FakeUrlOpener::fail_with_text(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

Result<void> FakeRestarter::restart() {
  std::lock_guard lock(mutex_);
  // Counted before the failure check, so a failed restart counts too.
  ++restarts_;
  if (failure_) return fail_with(kRestartFailedLead, *failure_);
  return {};
}

int FakeRestarter::restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

void FakeRestarter::fail_with_text(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

Result<void> FakeClipboard::write_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  // A refused text is not recorded.
  if (refusing_) return fail(kClipboardRefusedText);
  written_.emplace_back(text);
  return {};
}

std::vector<std::string> FakeClipboard::written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

void FakeClipboard::refuse(bool on) {
  std::lock_guard lock(mutex_);
  refusing_ = on;
}

FakeServices install_fake_services(FakeApp& app) {
  FakeServices services;
  app.manage<DialogService>(services.dialogs);
  app.manage<NotificationService>(services.notifications);
  app.manage<UrlOpener>(services.opener);
  app.manage<Restarter>(services.restarter);
  app.manage<ClipboardService>(services.clipboard);
  return services;
}

}  // namespace orvane::fake
