// Commands that move a note's content between the disk and the page.
#pragma once

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

CommandReply vault_read(Call& call);
CommandReply vault_write(Call& call);
CommandReply vault_read_bytes(Call& call);

}  // namespace orvane::commands
