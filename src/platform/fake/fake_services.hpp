// Recording stand-ins for the desktop services a backend installs (dialogs, notifications,
// the outside-address opener, the restart, the clipboard), answering at once as a test
// scripted them.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/plugins/desktop_notifications.hpp"
#include "platform/app/plugins/dialogs.hpp"
#include "platform/app/plugins/outside_links.hpp"
#include "platform/app/plugins/process_restart.hpp"
#include "platform/app/ui/clipboard.hpp"
#include "platform/fake/fake_app.hpp"

namespace orvane::fake {

class FakeDialogs : public DialogService {
 public:
  struct Message {
    std::string parent;
    MessageDialogRequest request;
  };
  struct Files {
    std::string parent;
    FileDialogRequest request;
  };

  // The next message dialog is answered as if the button with this answer was pressed;
  // without one queued, the dialog is closed (its close answer).
  void press(std::string answer);
  // The next file dialog chooses these paths (none: cancelled, the default) or fails.
  void choose(Result<std::vector<std::string>> paths);

  std::vector<Message> messages() const;
  std::vector<Files> file_dialogs() const;

  void show_message(std::string_view parent_label, MessageDialogRequest request,
                    MessageDone done) override;
  void show_file_dialog(std::string_view parent_label, FileDialogRequest request,
                        FileDone done) override;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> presses_;
  std::deque<Result<std::vector<std::string>>> choices_;
  std::vector<Message> messages_;
  std::vector<Files> files_;
};

class FakeNotifications : public NotificationService {
 public:
  void show(DesktopNotification notification) override;
  std::vector<DesktopNotification> shown() const;

 private:
  mutable std::mutex mutex_;
  std::vector<DesktopNotification> shown_;
};

class FakeUrlOpener : public UrlOpener {
 public:
  void open(std::string_view parent_label, std::string url, Done done) override;
  // "label url" per launch.
  std::vector<std::string> opened() const;
  // The launches fail with this text while it is set.
  void fail_with_text(std::optional<std::string> text);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::optional<std::string> failure_;
};

class FakeRestarter : public Restarter {
 public:
  Result<void> restart() override;
  int restarts() const;
  // The restarts fail with this text while it is set.
  void fail_with_text(std::optional<std::string> text);

 private:
  mutable std::mutex mutex_;
  int restarts_ = 0;
  std::optional<std::string> failure_;
};

class FakeClipboard : public ClipboardService {
 public:
  Result<void> write_text(std::string_view text) override;
  // Every text written, in order; a refused one is not among them.
  std::vector<std::string> written() const;
  // The writes are refused while set.
  void refuse(bool on);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> written_;
  bool refusing_ = false;
};

struct FakeServices {
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
  std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>();
  std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
  std::shared_ptr<FakeRestarter> restarter = std::make_shared<FakeRestarter>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
};

// Installs a fresh set into the app's state and answers it.
FakeServices install_fake_services(FakeApp& app);

}  // namespace orvane::fake
