// The vault search command: a task that lists and reads the vault on the blocking pool.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

inline constexpr const char* kSearchTaskFailedLead = "search task failed: ";

// vault_search {vault, query}: the hits as a JSON array.
boost::asio::awaitable<CommandReply> vault_search(Call& call);

}  // namespace orvane::commands
