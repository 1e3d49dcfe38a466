// The desktop's clipboard for the pages.
#pragma once

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

// `text`: string. Puts it on the clipboard from a main window; answers null.
CommandReply write_clipboard_text(Call& call);

}  // namespace orvane::commands
