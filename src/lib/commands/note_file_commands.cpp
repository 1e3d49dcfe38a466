/*
 * Inline commands that create, rename and move notes, delete files and make folders in a vault.
 * Each reads its string keys in order, stops at the first missing or mistyped one with the
 * reader's error, and then makes a single vault call. Calls that yield a string are answered
 * through string_reply, and vault_delete answers null.
 */
#include "lib/commands/note_file_commands.hpp"

#include "lib/args.hpp"
#include "vault/notes/folders.hpp"
#include "vault/notes/note_files.hpp"

namespace orvane::commands {

namespace {

// Turns a string result into a JSON string, or returns its error as the reply. The four commands
// whose vault call yields a string share it.
CommandReply string_reply(Result<std::string> result) {
  if (!result) return result.error();
  return boost::json::value(*result);
}

}  // namespace

CommandReply vault_new(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto title = args::string_arg(call, "suggestedTitle");
  if (!title) return title.error();
  // The title is only a suggestion; the answer is whatever string new_note returns.
  return string_reply(vault::new_note(*vault, *title));
}

CommandReply vault_rename(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto title = args::string_arg(call, "newTitle");
  if (!title) return title.error();
  // Renaming takes the note's current path and a new title, and answers the string rename_note
  // returns.
  return string_reply(vault::rename_note(*vault, *path, *title));
}

CommandReply vault_move(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto new_path = args::string_arg(call, "newPath");
  if (!new_path) return new_path.error();
  // The move takes both paths as given, and the answer is the string move_entry returns.
  return string_reply(vault::move_entry(*vault, *path, *new_path));
}

CommandReply vault_delete(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto deleted = vault::delete_file(*vault, *path);
  if (!deleted) return deleted.error();
  // A successful delete has nothing to report, so it answers null.
  return boost::json::value(nullptr);
}

CommandReply vault_make_dir(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto name = args::string_arg(call, "name");
  if (!name) return name.error();
  // The folder name goes to make_folder unchanged, and the answer is the string it returns.
  return string_reply(vault::make_folder(*vault, *name));
}

}  // namespace orvane::commands
