/*
 * Builds a fake app with unfocused windows, fake desktop services, the core plugins and the
 * desktop plugins. Calls are then routed through a CallRouter that is checked by the real plugin
 * access table. Each call is made as a page at the app origin that carries the harness key, and
 * its reply comes back through a promise that the responder sets. Setup failures abort the
 * process, because the later calls would have no windows or plugins to reach.
 */
#include "support/plugin_harness.hpp"

#include <boost/json.hpp>
#include <cstdlib>
#include <future>

#include "config/capabilities.hpp"
#include "platform/app/app_start.hpp"
#include "platform/app/plugins/core_plugins.hpp"
#include "support/call_helpers.hpp"

namespace orvane::testing {

namespace {
constexpr const char* kKey = "plugin-harness-key";
}

boost::json::object PluginHarness::default_settings() {
  // This only has to pass the updater's settings check during set_up_plugins.
  return boost::json::parse(
             R"({"updater":{"endpoints":["https://127.0.0.1:9/latest.json"],"pubkey":"key"}})")
      .as_object();
}

PluginHarness::PluginHarness(std::vector<std::string> labels, UpdaterPluginOverrides overrides,
                             boost::json::object plugin_settings)
    : app_(std::make_shared<fake::FakeApp>()) {
  for (const std::string& label : labels) {
    WindowSpec window_spec;
    window_spec.label = label;
    window_spec.focus = false;
    if (!app_->build_window(window_spec)) std::abort();
  }
  services_ = fake::install_fake_services(*app_);
  std::vector<Plugin> plugins = core_plugins();
  plugins.push_back(dialog_plugin());
  plugins.push_back(shell_plugin());
  plugins.push_back(global_shortcut_plugin());
  plugins.push_back(notification_plugin());
  plugins.push_back(process_plugin());
  plugins.push_back(updater_plugin(std::move(overrides)));
  if (!set_up_plugins(*app_, plugins, plugin_settings)) std::abort();
  // kKey is given both to the router and to every IncomingCall, so the key a call carries always
  // matches the router's.
  router_ = std::make_unique<CallRouter>(kKey, std::move(plugins), InvokeHandler{},
                                         &config::plugin_command_allowed);
}

std::string PluginHarness::call(const std::string& command, const std::string& json,
                                const std::string& label) {
  // The promise is shared so that a reply arriving after the time limit still has a live promise
  // to set.
  auto promise = std::make_shared<std::promise<CommandReply>>();
  auto answer = promise->get_future();
  IncomingCall incoming{
      command,
      std::string(kKey),
      "orvane://localhost/index.html",
      label,
      boost::json::parse(json),
      std::nullopt,
      Responder([promise](CommandReply reply) { promise->set_value(std::move(reply)); })};
  router_->route(std::move(incoming), *app_);
  // A router that never answers becomes this text after 60 seconds instead of hanging the test.
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    return "no answer within the time limit";
  }
  return text_of(answer.get());
}

}  // namespace orvane::testing
