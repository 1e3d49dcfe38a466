// Commands that change which notes and folders a vault holds.
#pragma once

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

CommandReply vault_new(Call& call);
CommandReply vault_rename(Call& call);
CommandReply vault_move(Call& call);
CommandReply vault_delete(Call& call);
CommandReply vault_make_dir(Call& call);

}  // namespace orvane::commands
