// The vault listing command: a task that walks the vault on the blocking pool.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"
#include "platform/app/ipc/runtime.hpp"
#include "vault/listing/listing.hpp"

namespace orvane::commands {

inline constexpr const char* kListTaskFailedLead = "list task failed: ";

// vault_list {vault}: the VaultListing as JSON.
boost::asio::awaitable<CommandReply> vault_list(Call& call);

// The answer for a listing job's outcome; a job the runtime dropped answers the lead text.
CommandReply listing_reply(runtime::JobOutcome<Result<vault::VaultListing>>&& outcome);

}  // namespace orvane::commands
