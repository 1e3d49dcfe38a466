// A recording stand-in for the application: no display, every event kept for inspection.
#pragma once

#include <boost/json/value.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app_handle.hpp"
#include "platform/app/call.hpp"

namespace orvane::fake {

struct EmittedEvent {
  std::string event;
  std::optional<std::string> target;  // nullopt: every window
  boost::json::value payload;
};

class FakeApp : public AppHandle {
 public:
  void emit(std::string_view event, const boost::json::value& payload) override;
  void emit_to(std::string_view label, std::string_view event,
               const boost::json::value& payload) override;

  // Folders under one root chosen by the test: ROOT/config, ROOT/cache, ROOT/data, ROOT/resources.
  // With no root set (the default), the folders fail with kNoFoldersText.
  void set_folder_root(std::string root);
  static constexpr const char* kNoFoldersText = "no application folders in this test";
  Result<std::string> config_dir() const override;
  Result<std::string> cache_dir() const override;
  Result<std::string> data_dir() const override;
  Result<std::string> resource_dir() const override;

  std::vector<EmittedEvent> events() const;
  // Called for every event as it is emitted, on the emitting thread.
  void on_event(std::function<void(const EmittedEvent&)> listener);

 private:
  void record(EmittedEvent event);
  Result<std::string> folder(const char* name) const;
  std::string folder_root_;
  mutable std::mutex mutex_;
  std::vector<EmittedEvent> events_;
  std::function<void(const EmittedEvent&)> listener_;
};

// What a page would have received for one call.
struct CallOutcome {
  bool handled = false;  // false: no command has that name; reply holds the framework's error
  CommandReply reply;
};

using CallHandler = std::function<bool(Call&)>;

// Sends one call through handler (normally dispatch_command) as the framework would, and
// waits up to timeout for its answer. An unhandled name gets the framework's not-found
// answer, given by not_found.
CallOutcome invoke(AppHandle& app, const CallHandler& handler, std::string name, Payload payload,
                   std::string window_label = "main",
                   std::chrono::milliseconds timeout = std::chrono::seconds(30),
                   const std::function<std::string(std::string_view)>& not_found = {});

}  // namespace orvane::fake
