// Start-up: from the compiled-in pieces to a running application.
//
// Design note: run_application does the work in a fixed order and answers the exit status,
// so tests drive it on the fake backend; run is the process's whole life around it.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include "config/app_context.hpp"
#include "lib/context_thread.hpp"
#include "platform/app/app_builder.hpp"

namespace orvane {

inline constexpr int kStartupFailedStatus = 101;
inline constexpr const char* kBuildFailedLead = "error while building the Orvane application: ";

// The six plugins, in registration order.
std::vector<Plugin> application_plugins();

struct RunOptions {
  std::function<AppContext()> make_context;
  std::shared_ptr<const PageSource> page_source;
  PluginPermission plugin_permission = &refuse_every_plugin_command;
  InvokeHandler invoke_handler;  // dispatch_command unless replaced
  SetupHook setup;               // setup_app unless replaced
  std::size_t context_stack_bytes = kContextThreadStackBytes;
};

// The application's own pieces: the context from the executable's resources, the page
// folder, dispatch_command and setup_app.
RunOptions default_run_options(const ExecutableResources& resources);

// In order: builder (invoke key), the six plugins, handler and hook, the context on its own
// thread, the build, the event loop. Start-up failures are written to errors and answered
// as kStartupFailedStatus; otherwise the loop's exit status.
int run_application(Backend& backend, RunOptions options, std::FILE* errors);

// run_application with the default options, then the end of the process.
[[noreturn]] void run(Backend& backend, const ExecutableResources& resources);

}  // namespace orvane
