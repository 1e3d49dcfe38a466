/*
 * Builds the six application plugins from unsupported_plugin by name; only the updater adds a
 * setup step, which checks its settings and fails with kUpdaterSettingsText.
 */
#include "platform/app/builtin_plugins.hpp"

#include <boost/json.hpp>

namespace orvane {

Plugin dialog_plugin() { return unsupported_plugin("dialog"); }
Plugin shell_plugin() { return unsupported_plugin("shell"); }
Plugin global_shortcut_plugin() { return unsupported_plugin("global-shortcut"); }
Plugin notification_plugin() { return unsupported_plugin("notification"); }
Plugin process_plugin() { return unsupported_plugin("process"); }

Plugin updater_plugin() {
  Plugin plugin = unsupported_plugin("updater");
  plugin.setup = [](AppHandle&, const boost::json::value& settings) -> Result<void> {
    // Settings must be an object whose endpoints is a non-empty array and whose pubkey is a
    // non-empty string; an absent entry arrives as null and fails here.
    const auto* object = settings.if_object();
    if (object == nullptr) return fail(kUpdaterSettingsText);
    const auto* endpoints = object->if_contains("endpoints");
    const auto* pubkey = object->if_contains("pubkey");
    if (endpoints == nullptr || !endpoints->is_array() || endpoints->get_array().empty() ||
        pubkey == nullptr || !pubkey->is_string() || pubkey->get_string().empty()) {
      return fail(kUpdaterSettingsText);
    }
    for (const auto& endpoint : endpoints->get_array()) {
      if (!endpoint.is_string() || !endpoint.get_string().starts_with("https://")) {
        return fail(kUpdaterSettingsText);
      }
    }
    return {};
  };
  return plugin;
}

}  // namespace orvane
