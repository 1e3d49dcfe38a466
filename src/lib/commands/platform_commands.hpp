// Commands that only make sense on another desktop system.
#pragma once

#include "platform/app/ipc/call.hpp"

namespace orvane::commands {

inline constexpr const char* kMacOsOnlyText = "macOS only";

// Choosing the default handler of Markdown files is a macOS feature; elsewhere it always fails.
CommandReply set_default_md_handler(Call& call);

}  // namespace orvane::commands
