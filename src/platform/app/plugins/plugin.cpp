/*
 * Builds bare plugin registrations and splits a page's "plugin:<plugin>|<command>" text into its
 * two parts.
 */
#include "platform/app/plugins/plugin.hpp"

namespace orvane {

Plugin unsupported_plugin(std::string name) {
  Plugin plugin;
  plugin.name = std::move(name);
  return plugin;
}

bool split_plugin_command(std::string_view text, PluginCommand& out) {
  if (!text.starts_with(kPluginCommandPrefix)) return false;
  const std::string_view rest = text.substr(kPluginCommandPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) {
    out = {rest, {}};
  } else {
    // Only the first "|" splits: "plugin:a|b|c" gives plugin "a" and command "b|c".
    out = {rest.substr(0, bar), rest.substr(bar + 1)};
  }
  return true;
}

}  // namespace orvane
