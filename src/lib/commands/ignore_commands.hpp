// The ignore-rules command: a task that tests vault-relative paths on the blocking pool.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

inline constexpr const char* kIgnoreTaskFailedLead = "ignore task failed: ";

// vault_ignored_paths {vault, paths}: the ignored ones among paths, as a JSON array of strings.
boost::asio::awaitable<CommandReply> vault_ignored_paths(Call& call);

}  // namespace orvane::commands
