/*
 * Registers the process plugin. Its setup resolves and caches the startup executable's path once,
 * when the application is built. Its "restart" command asks the application's Restarter to replace
 * the process and answers with the error if that fails.
 */
#include <boost/json/value.hpp>

#include "platform/app/app_handle.hpp"
#include "platform/app/plugins/builtin_plugins.hpp"
#include "platform/app/plugins/process_restart.hpp"

namespace orvane {

Plugin process_plugin() {
  Plugin plugin = unsupported_plugin("process");
  plugin.setup = [](AppHandle&, const boost::json::value&) -> Result<void> {
    // Pinned before any page runs: an update may replace the file later.
    (void)startup_executable_path();
    return {};
  };
  plugin.handle = [](Call& call) {
    auto restarter = call.app->state<Restarter>();
    if (call.name != "restart" || !restarter) {
      return call.responder.answer(CommandError(kNotSupportedText));
    }
    // The null answer below is reached only if restart returns without an error.
    auto restarted = restarter->restart();
    if (!restarted) return call.responder.answer(restarted.error());
    call.responder.answer(boost::json::value(nullptr));
  };
  return plugin;
}

}  // namespace orvane
