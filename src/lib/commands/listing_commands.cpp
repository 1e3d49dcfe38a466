/*
 * vault_list runs list_vault on the blocking pool and passes the job's outcome to listing_reply,
 * which is also declared in the header for use on other listing outcomes.
 */
#include "lib/commands/listing_commands.hpp"

#include "lib/args.hpp"
#include "lib/task_reply.hpp"

namespace orvane::commands {

// A listing is sent as JSON text already built by to_json_text and wrapped in JsonText, not as a
// boost::json value. A job the runtime did not complete answers kListTaskFailedLead.
CommandReply listing_reply(runtime::JobOutcome<Result<vault::VaultListing>>&& outcome) {
  return finish_job(
      std::move(outcome), kListTaskFailedLead,
      [](const vault::VaultListing& listing) { return JsonText{vault::to_json_text(listing)}; });
}

boost::asio::awaitable<CommandReply> vault_list(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();
  auto job = [vault = std::move(*vault)] { return vault::list_vault(vault); };
  auto outcome = co_await runtime::run_blocking(job);
  co_return listing_reply(std::move(outcome));
}

}  // namespace orvane::commands
