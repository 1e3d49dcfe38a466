// Every command function the generated command table names.
#pragma once

#include "lib/commands/capture_commands.hpp"
#include "lib/commands/clipboard_commands.hpp"
#include "lib/commands/export_commands.hpp"
#include "lib/commands/git_status_commands.hpp"
#include "lib/commands/ignore_commands.hpp"
#include "lib/commands/listing_commands.hpp"
#include "lib/commands/note_commands.hpp"
#include "lib/commands/note_file_commands.hpp"
#include "lib/commands/open_reveal_commands.hpp"
#include "lib/commands/platform_commands.hpp"
#include "lib/commands/search_commands.hpp"
#include "lib/commands/shortcut_commands.hpp"
#include "lib/commands/vault_folder_commands.hpp"
#include "lib/commands/watch_commands.hpp"
#include "lib/commands/window_commands.hpp"
#include "lib/commands/zip_export_commands.hpp"
