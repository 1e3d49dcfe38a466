/*
 * vault_export_zip finds the app's cache folder, zips the vault into it on the blocking pool, and
 * answers the string export_vault_zip returns as a JSON string. A job the runtime did not complete
 * answers kExportTaskFailedLead.
 */
#include "lib/commands/zip_export_commands.hpp"

#include <cstdlib>

#include "lib/args.hpp"
#include "lib/task_reply.hpp"
#include "platform/app/app_handle.hpp"
#include "vault/export/zip_export.hpp"

namespace orvane::commands {

boost::asio::awaitable<CommandReply> vault_export_zip(Call& call) {
  if (call.app == nullptr) std::abort();  // invariant: the framework always hands the app
  AppHandle& app = *call.app;
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();
  // The cache folder is looked up here, on this thread, because the job does not hold the app.
  auto cache = app.cache_dir();
  // Without a cache folder the command answers kNoCacheDirLead followed by the error's message,
  // before any job is started.
  if (!cache) co_return fail_with(vault::kNoCacheDirLead, cache.message());
  auto job = [vault = std::move(*vault), cache = std::move(*cache)] {
    return vault::export_vault_zip(vault, cache);
  };
  auto outcome = co_await runtime::run_blocking(job);
  co_return finish_job(std::move(outcome), kExportTaskFailedLead,
                       [](std::string path) { return boost::json::value(path); });
}

}  // namespace orvane::commands
