// The zip export of a vault into the application's cache folder, on the blocking pool.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

inline constexpr const char* kExportTaskFailedLead = "export task failed: ";

boost::asio::awaitable<CommandReply> vault_export_zip(Call& call);

}  // namespace orvane::commands
