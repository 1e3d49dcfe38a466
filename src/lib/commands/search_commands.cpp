/*
 * vault_search reads a vault and a query and runs search_vault on the blocking pool. It answers
 * the hits as a JSON array, the search error, or kSearchTaskFailedLead for a job the runtime did
 * not complete.
 */
#include "lib/commands/search_commands.hpp"

#include "lib/args.hpp"
#include "lib/task_reply.hpp"
#include "vault/search/search.hpp"

namespace orvane::commands {

boost::asio::awaitable<CommandReply> vault_search(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();
  auto query = args::string_arg(call, "query");
  if (!query) co_return query.error();
  // Both strings are moved into the job, so the job owns them while it runs away from this
  // coroutine.
  auto job = [vault = std::move(*vault), query = std::move(*query)] {
    return vault::search_vault(vault, query);
  };
  auto outcome = co_await runtime::run_blocking(job);
  co_return finish_job(
      std::move(outcome), kSearchTaskFailedLead,
      [](const std::vector<vault::SearchHit>& hits) { return vault::to_json(hits); });
}

}  // namespace orvane::commands
