/*
 * vault_ignored_paths reads a vault and a list of vault-relative paths and tests them against the
 * vault's ignore rules on the blocking pool. It answers the ignored ones as a JSON array of
 * strings. Argument errors, filter errors and jobs the runtime did not complete come back as the
 * reply.
 */
#include "lib/commands/ignore_commands.hpp"

#include <boost/json/array.hpp>

#include "lib/args.hpp"
#include "lib/task_reply.hpp"
#include "vault/ignore/ignored_paths.hpp"

namespace orvane::commands {

boost::asio::awaitable<CommandReply> vault_ignored_paths(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();
  auto paths = args::string_array_arg(call, "paths");
  if (!paths) co_return paths.error();
  // Both inputs are moved into the job, which holds its own copies while it runs away from this
  // coroutine.
  auto job = [vault = std::move(*vault), paths = std::move(*paths)] {
    return vault::filter_ignored_paths(vault, paths);
  };
  auto outcome = co_await runtime::run_blocking(job);
  co_return finish_job(std::move(outcome), kIgnoreTaskFailedLead,
                       [](const std::vector<std::string>& ignored) {
                         // When no path is ignored, the answer is an empty array [] rather than
                         // null.
                         boost::json::array array;
                         array.reserve(ignored.size());
                         for (const auto& path : ignored) array.emplace_back(path);
                         return boost::json::value(std::move(array));
                       });
}

}  // namespace orvane::commands
