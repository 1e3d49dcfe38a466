/*
 * vault_git_status reads the vault key and runs read_git_status on the blocking pool. It answers
 * the status as JSON, the read error, or kGitStatusTaskFailedLead for a job the runtime did not
 * complete.
 */
#include "lib/commands/git_status_commands.hpp"

#include "lib/args.hpp"
#include "lib/task_reply.hpp"
#include "vault/git/git_status.hpp"

namespace orvane::commands {

boost::asio::awaitable<CommandReply> vault_git_status(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();
  // The vault text is moved into the job, so the job owns it for as long as it runs on the pool.
  auto job = [vault = std::move(*vault)]() -> Result<vault::GitStatus> {
    return vault::read_git_status(vault);
  };
  auto outcome = co_await runtime::run_blocking(job);
  co_return finish_job(std::move(outcome), kGitStatusTaskFailedLead,
                       [](vault::GitStatus status) { return vault::to_json(status); });
}

}  // namespace orvane::commands
