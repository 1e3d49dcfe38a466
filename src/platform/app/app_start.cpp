/*
 * Runs the start steps against an AppHandle and turns the first failure into the whole start-up
 * message.
 */
#include "platform/app/app_start.hpp"

#include <boost/json/value.hpp>

#include "platform/app/app_handle.hpp"

namespace orvane {

Result<void> set_up_plugins(AppHandle& app, const std::vector<Plugin>& plugins,
                            const boost::json::object& plugin_settings) {
  for (const auto& plugin : plugins) {
    // Plugins without a setup are skipped; one with no settings entry gets JSON null, and a
    // failure reads "failed to set up a plugin: ", the plugin name, ": " and its message.
    if (!plugin.setup) continue;
    const boost::json::value* settings = plugin_settings.if_contains(plugin.name);
    auto done = plugin.setup(app, settings ? *settings : boost::json::value(nullptr));
    if (!done) return fail_with(kPluginSetupLead, plugin.name + ": " + done.message());
  }
  return {};
}

Result<void> start_application(AppHandle& app, const AppSettings& settings,
                               const SetupHook& setup) {
  for (const auto& window_spec : settings.windows) {
    if (!window_spec.create_at_start) continue;
    auto window = app.build_window(window_spec);
    if (!window) return fail_with(kWindowAtStartLead, window.message());
  }
  // No hook counts as success; a hook error reads "Failed to setup app: error encountered during
  // setup hook: " followed by its message.
  if (!setup) return {};
  auto done = setup(app);
  if (!done) return fail_with(std::string(kSetupFailedLead) + kSetupHookLead, done.message());
  return {};
}

}  // namespace orvane
