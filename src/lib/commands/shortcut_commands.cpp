/*
 * Reads and sets the quick-note shortcut through the shell, given the app. The getter answers the
 * registered text or null. The setter takes an optional text, where an absent or null key means no
 * shortcut, and answers null.
 */
#include "lib/commands/shortcut_commands.hpp"

#include <cstdlib>

#include "lib/args.hpp"
#include "shell/quick_note_shortcut.hpp"

namespace orvane::commands {

namespace {

AppHandle& app_of(const Call& call) {
  if (call.app == nullptr) std::abort();  // invariant: the framework always names the app
  return *call.app;
}

}  // namespace

CommandReply get_quick_note_shortcut(Call& call) {
  auto current = shell::current_quick_note_shortcut(app_of(call));
  if (!current) return current.error();
  // The result has two layers: the outer Result carries a failure, and an empty inner optional
  // means no shortcut is registered, which answers null.
  if (!*current) return boost::json::value(nullptr);
  return boost::json::value(**current);
}

CommandReply set_quick_note_shortcut(Call& call) {
  auto shortcut = args::optional_string_arg(call, "shortcut");
  if (!shortcut) return shortcut.error();
  // The optional goes through as is, so nullopt asks the shell for no shortcut.
  auto done = shell::set_quick_note_shortcut(app_of(call), *shortcut);
  if (!done) return done.error();
  return boost::json::value(nullptr);
}

}  // namespace orvane::commands
