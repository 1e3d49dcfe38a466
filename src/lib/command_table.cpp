#include "lib/command_table.hpp"

#include <array>

#include "lib/commands/listing_commands.hpp"
#include "lib/commands/note_commands.hpp"
#include "lib/commands/platform_commands.hpp"

namespace orvane {

namespace {

// One row per command. A task row names a coroutine; an inline row a plain function.
const CommandRow kCommands[] = {
    {"vault_read", InlineCommand{&commands::vault_read}},
    {"vault_write", InlineCommand{&commands::vault_write}},
    {"vault_read_bytes", InlineCommand{&commands::vault_read_bytes}},
    {"set_default_md_handler", InlineCommand{&commands::set_default_md_handler}},
    {"vault_list", TaskCommand{&commands::vault_list}},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace orvane
