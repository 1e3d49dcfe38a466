// Commands that start and stop the watch of a vault for a page.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

// Answered when the application was set up without a watcher registry.
inline constexpr const char* kNoWatcherRegistryText = "the watcher registry is not installed";

boost::asio::awaitable<CommandReply> vault_watch_start(Call& call);
CommandReply vault_watch_stop(Call& call);

}  // namespace orvane::commands
