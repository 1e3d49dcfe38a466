// Commands that read and change the quick-note shortcut.
#pragma once

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

// The registered shortcut's text, or null.
CommandReply get_quick_note_shortcut(Call& call);
// `shortcut`: a text, or absent or null for none. Answers null.
CommandReply set_quick_note_shortcut(Call& call);

}  // namespace orvane::commands
