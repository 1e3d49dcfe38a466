/*
 * Lists every command the pages can call by name, each paired with its C++ handler from the
 * command headers, and hands the list out through command_table. The 34 rows split into 25
 * InlineCommand rows, which wrap plain functions, and 9 TaskCommand rows, which wrap coroutines.
 * vault_watch_start is a task while its counterpart vault_watch_stop is inline, so a pair of
 * related commands need not share a kind. The array is constant and keeps no state between calls.
 */
#include "lib/command_table.hpp"

#include <array>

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

namespace orvane {

namespace {

// One row per command. A task row names a coroutine; an inline row a plain function.
const CommandRow kCommands[] = {
    {"vault_read", InlineCommand{&commands::vault_read}},
    {"vault_write", InlineCommand{&commands::vault_write}},
    {"vault_read_bytes", InlineCommand{&commands::vault_read_bytes}},
    {"vault_new", InlineCommand{&commands::vault_new}},
    {"vault_rename", InlineCommand{&commands::vault_rename}},
    {"vault_move", InlineCommand{&commands::vault_move}},
    {"vault_delete", InlineCommand{&commands::vault_delete}},
    {"vault_make_dir", InlineCommand{&commands::vault_make_dir}},
    {"vault_subdirs", InlineCommand{&commands::vault_subdirs}},
    {"vault_import_file", InlineCommand{&commands::vault_import_file}},
    {"vault_canonical_path", InlineCommand{&commands::vault_canonical_path}},
    {"set_default_md_handler", InlineCommand{&commands::set_default_md_handler}},
    {"show_capture_note", InlineCommand{&commands::show_capture_note}},
    {"take_capture_note", InlineCommand{&commands::take_capture_note}},
    {"open_in_new_window", InlineCommand{&commands::open_in_new_window}},
    {"take_opened_file", InlineCommand{&commands::take_opened_file}},
    {"take_opened_url", InlineCommand{&commands::take_opened_url}},
    {"save_file", InlineCommand{&commands::save_file}},
    {"print_note", InlineCommand{&commands::print_note}},
    {"focus_window_now", InlineCommand{&commands::focus_window_now}},
    {"open_quick_note", InlineCommand{&commands::open_quick_note}},
    {"get_quick_note_shortcut", InlineCommand{&commands::get_quick_note_shortcut}},
    {"set_quick_note_shortcut", InlineCommand{&commands::set_quick_note_shortcut}},
    {"write_clipboard_text", InlineCommand{&commands::write_clipboard_text}},
    {"convert_to", TaskCommand{&commands::convert_to}},
    {"vault_git_status", TaskCommand{&commands::vault_git_status}},
    {"vault_open", TaskCommand{&commands::vault_open}},
    {"vault_reveal", TaskCommand{&commands::vault_reveal}},
    {"vault_export_zip", TaskCommand{&commands::vault_export_zip}},
    {"vault_watch_start", TaskCommand{&commands::vault_watch_start}},
    {"vault_watch_stop", InlineCommand{&commands::vault_watch_stop}},
    {"vault_list", TaskCommand{&commands::vault_list}},
    {"vault_search", TaskCommand{&commands::vault_search}},
    {"vault_ignored_paths", TaskCommand{&commands::vault_ignored_paths}},
};

}  // namespace

// The span views the static array directly, so it stays valid for the whole program and lists the
// rows in the order written above. Its length comes from the array's initializer, so adding a row
// needs no other change here, though the row's handler must come from one of the included command
// headers.
std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace orvane
