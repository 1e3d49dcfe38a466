// Commands that move a note's content between the disk and the page.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

CommandReply vault_read(Call& call);
CommandReply vault_write(Call& call);
CommandReply vault_read_bytes(Call& call);
// A note as bytes: its time, a line feed, its UTF-8 text (checked as vault_read checks it).
boost::asio::awaitable<CommandReply> vault_read_text(Call& call);

}  // namespace orvane::commands
