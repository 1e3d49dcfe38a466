/*
 * Collects an AppDefinition through chained setters that each return the builder, then moves it to
 * a Backend along with the settings. The constructor fills in the invoke key and a permission that
 * refuses every plugin command, which plugin_permission may replace.
 */
#include "platform/app/app_builder.hpp"

#include <cstdlib>

#include "platform/app/ipc/invoke_key.hpp"

namespace orvane {

bool refuse_every_plugin_command(std::string_view, std::string_view) { return false; }

AppBuilder::AppBuilder() {
  definition_.invoke_key = draw_invoke_key();
  definition_.plugin_permission = &refuse_every_plugin_command;
}

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  // Linear scan by name; a repeated name aborts the process rather than replacing the earlier
  // plugin.
  for (const auto& existing : definition_.plugins) {
    if (existing.name == plugin.name) std::abort();  // invariant: registered once
  }
  definition_.plugins.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  definition_.invoke_handler = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  definition_.setup = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::page_source(std::shared_ptr<const PageSource> source) {
  definition_.page_source = std::move(source);
  return *this;
}

AppBuilder& AppBuilder::plugin_permission(PluginPermission permission) {
  definition_.plugin_permission = std::move(permission);
  return *this;
}

Result<std::unique_ptr<Application>> AppBuilder::build(Backend& backend, AppSettings settings) && {
  // definition_ is moved out, leaving the builder spent.
  definition_.settings = std::move(settings);
  return backend.build(std::move(definition_));
}

}  // namespace orvane
