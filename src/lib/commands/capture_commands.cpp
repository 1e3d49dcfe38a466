/*
 * Inline commands that pass a captured note, an opened file or an opened URL between windows
 * through the shell. Each command reads its keys with the argument readers and stops at the first
 * failure, returning that error as the reply. Otherwise it answers JSON null, or, for the take_
 * commands, the shell's optional text as a string or null.
 */
#include "lib/commands/capture_commands.hpp"

#include <cstdlib>

#include "lib/args.hpp"
#include "shell/capture_note.hpp"

namespace orvane::commands {

namespace {

// Aborts instead of answering an error when the call names no app, because these commands cannot
// reach the shell without it.
AppHandle& app_of(const Call& call) {
  if (call.app == nullptr) std::abort();  // invariant: the framework always names the app
  return *call.app;
}

// Turns an absent text into JSON null and a present one into a JSON string: nullopt gives null,
// and "a.md" gives "a.md".
boost::json::value string_or_null(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return boost::json::value(*text);
}

}  // namespace

CommandReply show_capture_note(Call& call) {
  auto doc_id = args::string_arg(call, "docId");
  if (!doc_id) return doc_id.error();
  auto vault = args::optional_string_arg(call, "vault");
  if (!vault) return vault.error();
  // The vault argument is itself optional, so an absent or null key reaches the shell as nullopt
  // rather than failing here.
  auto shown = shell::show_capture_note(app_of(call), call.window_label, *doc_id, *vault);
  if (!shown) return shown.error();
  return boost::json::value(nullptr);
}

CommandReply take_capture_note(Call& call) {
  auto taken = shell::take_capture_note(call.window_label);
  if (!taken) return taken.error();
  return string_or_null(*taken);
}

CommandReply open_in_new_window(Call& call) {
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto opened = shell::open_in_new_window(app_of(call), std::move(*path));
  if (!opened) return opened.error();
  return boost::json::value(nullptr);
}

CommandReply take_opened_file(Call&) { return string_or_null(shell::take_opened_file()); }

CommandReply take_opened_url(Call&) { return string_or_null(shell::take_opened_url()); }

}  // namespace orvane::commands
