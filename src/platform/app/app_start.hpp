// What every backend does on the event loop's first event: create the windows the
// configuration marks for creation, set up the plugins, then run the set-up hook once.
#pragma once

#include <string>

#include "common/result.hpp"
#include "platform/app/app_builder.hpp"

namespace orvane {

class AppHandle;

inline constexpr const char* kSetupFailedLead = "Failed to setup app: ";
inline constexpr const char* kSetupHookLead = "error encountered during setup hook: ";
inline constexpr const char* kWindowAtStartLead = "failed to create the window at start: ";
inline constexpr const char* kPluginSetupLead = "failed to set up a plugin: ";

// Sets up each plugin with its entry of the plugin settings; the first error ends it.
Result<void> set_up_plugins(AppHandle& app, const std::vector<Plugin>& plugins,
                            const boost::json::object& plugin_settings);

// Creates the start windows in configuration order, then runs the hook. The error text is
// the whole message start-up stops with.
Result<void> start_application(AppHandle& app, const AppSettings& settings, const SetupHook& setup);

}  // namespace orvane
