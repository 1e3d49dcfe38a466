/*
 * set_default_md_handler ignores its call and always answers the error kMacOsOnlyText.
 */
#include "lib/commands/platform_commands.hpp"

namespace orvane::commands {

CommandReply set_default_md_handler(Call&) { return CommandError(kMacOsOnlyText); }

}  // namespace orvane::commands
