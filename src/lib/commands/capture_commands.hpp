// Commands that hand a captured note or an opened file from one window to another.
#pragma once

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

CommandReply show_capture_note(Call& call);
CommandReply take_capture_note(Call& call);
CommandReply open_in_new_window(Call& call);
CommandReply take_opened_file(Call& call);
CommandReply take_opened_url(Call& call);

}  // namespace orvane::commands
