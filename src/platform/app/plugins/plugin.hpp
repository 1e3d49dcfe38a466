// Plugins of the framework: named groups of commands that pages call as
// "plugin:<plugin>|<command>", each with an optional page script and set-up step.
//
// Design note: a plugin command reaches its plugin only after the call passed the invoke
// key, the origin and the calling window's grant (see call_router.hpp). The plugin receives
// the call with `name` set to the command alone ("close" of "plugin:window|close").
#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"

namespace orvane {

class AppHandle;

inline constexpr const char* kNotSupportedText = "not supported on this platform";

struct Plugin {
  // "dialog", "shell", "global-shortcut", ...: the part between "plugin:" and "|".
  std::string name;
  // Injected into the application's own pages after the bridge, in registration order.
  std::string page_script;
  // Run once when the application is built, with the plugin's entry of the configuration's
  // plugin settings (null when it has none). An error stops the build.
  std::function<Result<void>(AppHandle& app, const boost::json::value& settings)> setup;
  // Answers the call through its responder. Without one, every command is unsupported.
  std::function<void(Call& call)> handle;
};

// A plugin whose commands all answer kNotSupportedText: the registration is in place and
// the commands arrive with their plugin.
Plugin unsupported_plugin(std::string name);

// "plugin:window|close" -> {"window", "close"}; false when the text has no "plugin:" prefix.
// A text without "|" gives the whole rest as the plugin and an empty command.
struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};
bool split_plugin_command(std::string_view text, PluginCommand& out);
inline constexpr std::string_view kPluginCommandPrefix = "plugin:";

}  // namespace orvane
