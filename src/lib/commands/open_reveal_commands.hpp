// Opening a vault file and revealing the vault folder on the desktop, on the blocking pool.
// A FileLauncher installed on the application handle replaces the desktop's own (a sandbox
// portal, or a recording one in tests).
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

inline constexpr const char* kOpenTaskFailedLead = "open task failed: ";
inline constexpr const char* kRevealTaskFailedLead = "reveal task failed: ";

boost::asio::awaitable<CommandReply> vault_open(Call& call);
boost::asio::awaitable<CommandReply> vault_reveal(Call& call);

}  // namespace orvane::commands
