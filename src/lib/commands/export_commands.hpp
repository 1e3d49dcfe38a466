// Commands that save, print and convert what a page exports.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

// The lead of convert_to's answer when the runtime dropped its work.
inline constexpr const char* kConvertTaskFailedLead = "convert task failed: ";

CommandReply save_file(Call& call);
CommandReply print_note(Call& call);
boost::asio::awaitable<CommandReply> convert_to(Call& call);

}  // namespace orvane::commands
