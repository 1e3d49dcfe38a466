// A recording stand-in for the window layer, installed into a FakeApp: a set of window
// labels, the actions asked of them, and the events the app sent, in one ordered log.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_app.hpp"
#include "shell/window_actions.hpp"

namespace orvane::testing {

class FakeWindows : public shell::WindowActions {
 public:
  explicit FakeWindows(std::set<std::string> labels) : labels_(std::move(labels)) {}

  bool has_window(std::string_view label) override;
  Result<void> open_main_window() override;
  Result<void> open_capture_window() override;
  bool show_and_focus(std::string_view label) override;
  Result<void> print(std::string_view label) override;

  // Lines such as "open main-1", "open capture", "show main", "print capture",
  // "event NAME -> main".
  std::vector<std::string> log() const;
  void note(std::string line);
  std::set<std::string> labels() const;

  // When set, opening a window or printing fails with this text.
  std::optional<std::string> open_failure;
  std::optional<std::string> print_failure;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> labels_;
  std::vector<std::string> log_;
  int next_number_ = 1;
};

// Installs fake windows with these labels into the app, and logs the app's events with them.
std::shared_ptr<FakeWindows> install_fake_windows(fake::FakeApp& app, std::set<std::string> labels);

}  // namespace orvane::testing
