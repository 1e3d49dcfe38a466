// Commands that look at or add to the vault folder itself: its sub-folders, an imported
// copy at its root, and its canonical path.
#pragma once

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

CommandReply vault_subdirs(Call& call);
CommandReply vault_import_file(Call& call);
CommandReply vault_canonical_path(Call& call);

}  // namespace orvane::commands
