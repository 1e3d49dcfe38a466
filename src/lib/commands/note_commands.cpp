/*
 * Commands that move note content between disk and page. vault_read answers a note as JSON, but a
 * note over kJsonNoteMaxBytes gets large_note_json instead, and its text is fetched with
 * vault_read_text. vault_read_text reads and lays out the note on the blocking pool. vault_write
 * answers what write_note returns, and vault_read_bytes answers a file's raw bytes.
 */
#include "lib/commands/note_commands.hpp"

#include "lib/args.hpp"
#include "lib/task_reply.hpp"
#include "vault/notes/notes.hpp"

namespace orvane::commands {

CommandReply vault_read(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  // A large note's text is never escaped into JSON: the page takes it from vault_read_text.
  auto size = vault::note_size(*vault, *path);
  if (!size) return size.error();
  // The comparison is strictly greater, so a note of exactly kJsonNoteMaxBytes still goes out
  // through JSON.
  if (*size > vault::kJsonNoteMaxBytes) return vault::large_note_json(*path, *size);
  auto note = vault::read_note(*vault, *path);
  if (!note) return note.error();
  return vault::to_json(*note);
}

boost::asio::awaitable<CommandReply> vault_read_text(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) co_return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) co_return path.error();
  // Read, checked and laid out off the window's thread: at 50 MB each step takes a while.
  auto job = [vault = std::move(*vault), path = std::move(*path)]() -> Result<Bytes> {
    auto note = vault::read_note(vault, path);
    if (!note) return note.error();
    // The laid-out text is copied into Bytes because the reply carries Bytes, not a string.
    const std::string bytes = vault::note_text_bytes(*note);
    return Bytes(bytes.begin(), bytes.end());
  };
  auto outcome = co_await runtime::run_blocking(job);
  co_return finish_job(std::move(outcome), vault::kReadFailedLead,
                       [](Bytes bytes) -> CommandReply { return bytes; });
}

CommandReply vault_write(Call& call) {
  auto vault = args::string_arg(call, "vault");
  if (!vault) return vault.error();
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto markdown = args::string_arg(call, "markdown");
  if (!markdown) return markdown.error();
  // expectedMtime may be absent or null, and write_note receives that optional as is. The value
  // write_note returns on success is the command's JSON answer.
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
  // The bytes are answered as Bytes, the raw reply body, rather than as a JSON value.
  return Bytes(bytes->begin(), bytes->end());
}

}  // namespace orvane::commands
