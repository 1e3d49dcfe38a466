// A backend that builds a FakeApp: start-up runs through it without a display, and a test
// reads what was built and in which order, and sends page calls through the real router.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app_builder.hpp"
#include "platform/app/ipc/call_router.hpp"
#include "platform/fake/fake_app.hpp"

namespace orvane::fake {

class FakeBackend : public Backend {
 public:
  Result<std::unique_ptr<Application>> build(AppDefinition definition) override;

  // The next build fails with this text.
  void fail_build(std::string text) { build_failure_ = std::move(text); }

  // Steps in the order they happened: "build", "window:<label>", "setup".
  std::vector<std::string>& trace() { return trace_; }

  // What the last build received, kept after the application ended.
  bool built() const { return app_ != nullptr; }
  FakeApp& app() { return *app_; }
  const AppDefinition& definition() const { return *definition_; }
  const CallRouter& router() const { return *router_; }

  // Sends a call as a page would, through the router with the run's checks. The page shows
  // page_url; key is what its call carries. Waits for the answer.
  CallOutcome page_call(std::string command, Payload payload, std::optional<std::string> key,
                        std::string window_label = "main",
                        std::string page_url = "orvane://localhost/index.html");
  CallRoute last_route() const { return last_route_; }

 private:
  std::optional<std::string> build_failure_;
  std::vector<std::string> trace_;
  std::shared_ptr<FakeApp> app_;
  std::shared_ptr<AppDefinition> definition_;
  std::shared_ptr<CallRouter> router_;
  CallRoute last_route_ = CallRoute::not_found;
};

}  // namespace orvane::fake
