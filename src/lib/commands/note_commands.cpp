#include "lib/commands/note_commands.hpp"

#include "lib/args.hpp"
#include "vault/notes/notes.hpp"

namespace orvane::commands {

CommandReply vault_read(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto note = vault::read_note(*vault, *path);
  if (!note) return note.error();
  return vault::to_json(*note);
}

CommandReply vault_write(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto markdown = args::string_arg(call, "markdown");
  if (!markdown) return markdown.error();
  auto expected = args::optional_u64_arg(call, "expectedMtime");
  if (!expected) return expected.error();
  auto modified = vault::write_note(*vault, *path, *markdown, *expected);
  if (!modified) return modified.error();
  return boost::json::value(*modified);
}

CommandReply vault_read_bytes(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto bytes = vault::read_vault_bytes(*vault, *path);
  if (!bytes) return bytes.error();
  return Bytes(bytes->begin(), bytes->end());
}

}  // namespace orvane::commands
