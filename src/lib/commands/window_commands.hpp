// Commands that act on windows directly: bringing the calling window forward and opening the
// quick-capture window.
#pragma once

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

inline constexpr const char* kCouldNotOpenQuickNoteText = "Could not open quick note";

// Un-minimises, shows and focuses the calling window; each step's failure is ignored.
CommandReply focus_window_now(Call& call);
// Brings up the capture window; any failure is answered with kCouldNotOpenQuickNoteText.
CommandReply open_quick_note(Call& call);

}  // namespace orvane::commands
