/*
 * Builds a FakeApp from an application definition and wraps it in an Application whose run
 * performs the real start-up without a display. build copies the settings into the FakeApp, sets
 * up the core plugins followed by the definition's own, and makes a CallRouter over that same
 * list. The app, definition and router stay in the backend, so a test can read them after the run.
 * Each step appends to the shared trace: "build" here, then "window:<label>" for each built window
 * and "setup" when the setup hook runs. page_call needs a successful build first, since it uses
 * the router and the app.
 */
#include "platform/fake/fake_backend.hpp"

#include <future>

#include "platform/app/app_start.hpp"
#include "platform/app/plugins/core_plugins.hpp"

namespace orvane::fake {

namespace {

// Holds the backend's trace by reference, so the backend must outlive it; app and definition are
// shared, so both stay readable after the application is gone.
class FakeApplication : public Application {
 public:
  FakeApplication(std::shared_ptr<FakeApp> app, std::shared_ptr<AppDefinition> definition,
                  std::vector<std::string>& trace)
      : app_(std::move(app)), definition_(std::move(definition)), trace_(trace) {}

  // The loop's first event, then the loop ends at once: with the status the application
  // asked for, else 0.
  Result<int> run() override {
    AppSettings settings = definition_->settings;
    // Wraps the definition's hook so that "setup" is traced before the hook runs; with no hook,
    // setup succeeds.
    SetupHook setup = [this](AppHandle& app) -> Result<void> {
      trace_.push_back("setup");
      return definition_->setup ? definition_->setup(app) : Result<void>();
    };
    // Registered before start-up, so windows built during it are traced in their order relative to
    // "setup".
    app_->on_window_built(
        [this](const Window& window) { trace_.push_back("window:" + window.label()); });
    auto started = start_application(*app_, settings, setup);
    // A start-up failure becomes the run's error instead of a status.
    if (!started) return started.error();
    return app_->exit_status().value_or(0);
  }

 private:
  std::shared_ptr<FakeApp> app_;
  std::shared_ptr<AppDefinition> definition_;
  std::vector<std::string>& trace_;
};

}  // namespace

Result<std::unique_ptr<Application>> FakeBackend::build(AppDefinition definition) {
  trace_.push_back("build");
  // The failure text is never cleared here, so this build and every later one fail, and app_,
  // definition_ and router_ keep what an earlier build left.
  if (build_failure_) return fail(*build_failure_);
  app_ = std::make_shared<FakeApp>();
  app_->set_app_info(definition.settings.product_name, definition.settings.version,
                     definition.settings.identifier);
  app_->set_default_window_icon(definition.settings.default_window_icon);
  definition_ = std::make_shared<AppDefinition>(std::move(definition));

  auto plugins = core_plugins();
  for (const auto& plugin : definition_->plugins) plugins.push_back(plugin);
  auto set_up = set_up_plugins(*app_, plugins, definition_->settings.plugin_settings);
  if (!set_up) return set_up.error();
  router_ =
      std::make_shared<CallRouter>(definition_->invoke_key, std::move(plugins),
                                   definition_->invoke_handler, definition_->plugin_permission);
  return std::unique_ptr<Application>(std::make_unique<FakeApplication>(app_, definition_, trace_));
}

CallOutcome FakeBackend::page_call(std::string command, Payload payload,
                                   std::optional<std::string> key, std::string window_label,
                                   std::string page_url) {
  // Shared, so the responder holds its own reference and the promise stays valid whichever of the
  // two is destroyed last.
  auto promise = std::make_shared<std::promise<CommandReply>>();
  auto answer = promise->get_future();
  IncomingCall call{
      std::move(command),
      std::move(key),
      std::move(page_url),
      std::move(window_label),
      std::move(payload),
      std::nullopt,
      Responder([promise](CommandReply reply) { promise->set_value(std::move(reply)); })};
  last_route_ = router_->route(std::move(call), *app_);
  // Handled only when the router sent the call to the application's handler or to a plugin; any
  // other route leaves it false even if an answer arrives.
  const bool handled = last_route_ == CallRoute::to_handler || last_route_ == CallRoute::to_plugin;
  // Waits at most 30 seconds; an answer set after that goes into a promise nobody reads.
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    return CallOutcome{handled, CommandError("no answer within the time limit")};
  }
  return CallOutcome{handled, answer.get()};  // moved in whole, never copied (see invoke)
}

}  // namespace orvane::fake
