/*
 * Opening a vault file and revealing the vault folder, both run on the blocking pool through a
 * FileLauncher. The launcher is the one installed in the app's state when present, otherwise the
 * desktop launcher. Each job holds a shared pointer to its launcher. Each command answers null,
 * the operation's error, or its task-failed lead.
 */
#include "lib/commands/open_reveal_commands.hpp"

#include <memory>

#include "lib/args.hpp"
#include "lib/task_reply.hpp"
#include "platform/app/app_handle.hpp"
#include "vault/open_reveal/open_reveal.hpp"
#include "vault/open_reveal/open_reveal_desktop.hpp"

namespace orvane::commands {

namespace {

// Shared ownership keeps an installed launcher alive for the job however long it runs.
std::shared_ptr<vault::FileLauncher> launcher_for(const Call& call) {
  // A call without an app does not abort here; it falls through to the desktop launcher.
  if (call.app != nullptr) {
    if (auto installed = call.app->state<vault::FileLauncher>()) return installed;
  }
  // This uses the aliasing constructor with an empty owner. The pointer refers to the desktop
  // launcher but owns nothing and frees nothing, which lets it share one type with installed
  // launchers.
  return std::shared_ptr<vault::FileLauncher>(std::shared_ptr<void>(), &vault::desktop_launcher());
}

// The success mapper for both commands; it answers JSON null.
boost::json::value null_json() { return nullptr; }

}  // namespace

boost::asio::awaitable<CommandReply> vault_open(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) co_return path.error();
  // launcher_for runs on this thread before the job is handed off, so the job never reads call.
  auto job = [vault = std::move(*vault), path = std::move(*path), launcher = launcher_for(call)] {
    return vault::open_vault_file(vault, path, *launcher);
  };
  auto outcome = co_await runtime::run_blocking(job);
  co_return finish_job(std::move(outcome), kOpenTaskFailedLead, null_json);
}

boost::asio::awaitable<CommandReply> vault_reveal(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();
  auto job = [vault = std::move(*vault), launcher = launcher_for(call)] {
    return vault::reveal_vault_folder(vault, *launcher);
  };
  auto outcome = co_await runtime::run_blocking(job);
  co_return finish_job(std::move(outcome), kRevealTaskFailedLead, null_json);
}

}  // namespace orvane::commands
