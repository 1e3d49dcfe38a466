// The vault's git status, read on the blocking pool.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

inline constexpr const char* kGitStatusTaskFailedLead = "git status failed: ";

boost::asio::awaitable<CommandReply> vault_git_status(Call& call);

}  // namespace orvane::commands
