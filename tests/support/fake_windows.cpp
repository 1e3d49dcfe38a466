/*
 * Implements the recording window layer for tests. Every method takes the one mutex, then checks
 * or changes the set of labels and appends a line to the shared log, so window actions and app
 * events from any thread land in a single order. When open_failure or print_failure is set, the
 * matching calls fail before anything is recorded. install_fake_windows registers the object as
 * the app's WindowActions and sends each emitted event into the same log.
 */
#include "support/fake_windows.hpp"

#include <boost/json/serialize.hpp>

namespace orvane::testing {

bool FakeWindows::has_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  return labels_.count(std::string(label)) > 0;
}

Result<void> FakeWindows::open_main_window() {
  std::lock_guard lock(mutex_);
  if (open_failure) return fail(*open_failure);
  // Like the window layer: "main" while there is none, then main-1, main-2, ... never reused.
  std::string label = "main";
  // Once "main" is taken, labels count up from next_number_, which only grows; for example, three
  // opens give main, then main-1, then main-2.
  if (labels_.count("main") > 0) label = "main-" + std::to_string(next_number_++);
  labels_.insert(label);
  log_.push_back("open " + label);
  return {};
}

Result<void> FakeWindows::open_capture_window() {
  std::lock_guard lock(mutex_);
  if (open_failure) return fail(*open_failure);
  // insert reports false for a label that is already present, so a second open logs "show capture"
  // and the set still holds one entry.
  const bool existed = !labels_.insert("capture").second;
  log_.push_back(existed ? "show capture" : "open capture");
  return {};
}

bool FakeWindows::show_and_focus(std::string_view label) {
  std::lock_guard lock(mutex_);
  // An unknown label answers false and leaves the log unchanged.
  if (labels_.count(std::string(label)) == 0) return false;
  log_.push_back("show " + std::string(label));
  return true;
}

Result<void> FakeWindows::print(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (print_failure) return fail(*print_failure);
  log_.push_back("print " + std::string(label));
  return {};
}

std::vector<std::string> FakeWindows::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void FakeWindows::note(std::string line) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(line));
}

std::set<std::string> FakeWindows::labels() const {
  std::lock_guard lock(mutex_);
  return labels_;
}

std::shared_ptr<FakeWindows> install_fake_windows(fake::FakeApp& app,
                                                  std::set<std::string> labels) {
  auto windows = std::make_shared<FakeWindows>(std::move(labels));
  app.manage<shell::WindowActions>(windows);
  app.on_event([windows](const fake::EmittedEvent& event) {
    // An event with no target is logged with "*", for example "event NAME -> * " followed by the
    // serialised payload.
    windows->note("event " + event.event + " -> " + event.target.value_or("*") + " " +
                  boost::json::serialize(event.payload));
  });
  return windows;
}

}  // namespace orvane::testing
