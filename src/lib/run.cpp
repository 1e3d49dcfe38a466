/*
 * Assembles and starts the application: default_run_options gathers the context maker, the
 * embedded page source, the permission check, the command dispatcher and the set-up hook, and
 * run_application feeds them with the six plugins into an AppBuilder. It then builds the context
 * on its own thread, derives the settings and runs the event loop. Each start-up failure is
 * written as one line to the error stream and answered as kStartupFailedStatus, and run ends the
 * process with _exit.
 */
#include "lib/run.hpp"

#include <unistd.h>

#include <cstdlib>

#include "config/capabilities.hpp"
#include "config/embedded_page_source.hpp"
#include "config/service_settings.hpp"
#include "lib/dispatch.hpp"
#include "lib/setup_app.hpp"
#include "platform/app/app_folders.hpp"
#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/plugins/builtin_plugins.hpp"
#include "platform/os/known_folders.hpp"

namespace orvane {

namespace {

// Flushed after every line, since run ends with _exit, which does not flush stdio buffers.
void write_line(std::FILE* errors, const std::string& text) {
  std::fputs(text.c_str(), errors);
  std::fputc('\n', errors);
  std::fflush(errors);
}

}  // namespace

std::vector<Plugin> application_plugins() {
  std::vector<Plugin> plugins;
  plugins.push_back(dialog_plugin());
  plugins.push_back(shell_plugin());
  plugins.push_back(global_shortcut_plugin());
  plugins.push_back(notification_plugin());
  plugins.push_back(process_plugin());
  plugins.push_back(updater_plugin());
  return plugins;
}

RunOptions default_run_options(const ExecutableResources& resources) {
  RunOptions options;
  // resources is captured by copy, so the lambda does not depend on the caller's reference when
  // build_context_on_thread calls it later.
  options.make_context = [resources] { return build_app_context(resources); };
  // Pages come from the table compiled into the executable; plugin calls are judged by the
  // access tables.
  options.page_source = std::make_shared<config::EmbeddedPageSource>(resources.assets, kAppOrigin);
  options.plugin_permission = &config::plugin_command_allowed;
  options.invoke_handler = &dispatch_command;
  options.setup = &setup_app;
  return options;
}

int run_application(Backend& backend, RunOptions options, std::FILE* errors) {
  // Created before the context is built, so the run's invoke key is drawn first.
  AppBuilder builder;
  for (auto& plugin : application_plugins()) builder.plugin(std::move(plugin));
  builder.invoke_handler(std::move(options.invoke_handler)).setup(std::move(options.setup));
  builder.page_source(std::move(options.page_source))
      .plugin_permission(std::move(options.plugin_permission));

  ContextOutcome outcome =
      build_context_on_thread(options.make_context, options.context_stack_bytes);
  // Three outcomes: the thread did not start, creation failed with a reason, or the context
  // itself; only the last goes on.
  if (std::holds_alternative<ContextThreadNotStarted>(outcome)) {
    write_line(errors, kContextThreadNotStartedText);
    return kStartupFailedStatus;
  }
  if (const auto* failed = std::get_if<ContextCreationFailed>(&outcome)) {
    write_line(errors, std::string(kContextFailedText) + ": " + failed->reason);
    return kStartupFailedStatus;
  }
  const AppContext context = std::move(std::get<AppContext>(outcome));

  AppSettings settings = app_settings(context);
  // The config folder's Result is handed over as resolved, and the service settings read from it
  // become the boot record's service value.
  settings.page_service = config::service_boot_value(
      config::read_service_settings(resolve_app_folders(settings.identifier).config, errors));
  // build consumes the builder, so it is used only once here.
  auto application = std::move(builder).build(backend, std::move(settings));
  if (!application) {
    write_line(errors, kBuildFailedLead + application.message());
    return kStartupFailedStatus;
  }
  auto ended = (*application)->run();
  if (!ended) {
    write_line(errors, ended.message());
    return kStartupFailedStatus;
  }
  return *ended;
}

void run(Backend& backend, const ExecutableResources& resources) {
  const int status = run_application(backend, default_run_options(resources), stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  // Runtime threads and webview processes are not torn down: the process ends here.
  _exit(status);
}

}  // namespace orvane
