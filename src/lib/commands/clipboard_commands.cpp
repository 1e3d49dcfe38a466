/*
 * The clipboard command reads the text key and passes it to the shell together with the calling
 * window's label. It answers null on success or the shell's error.
 */
#include "lib/commands/clipboard_commands.hpp"

#include <cstdlib>

#include "lib/args.hpp"
#include "shell/clipboard_text.hpp"

namespace orvane::commands {

CommandReply write_clipboard_text(Call& call) {
  auto text = args::string_arg(call, "text");
  if (!text) return text.error();
  // This check comes after the argument is read, so a missing or mistyped text key is reported as
  // an error before an absent app would abort.
  if (call.app == nullptr) std::abort();  // invariant: the framework always names the app
  auto written = shell::write_clipboard_text(*call.app, call.window_label, *text);
  if (!written) return written.error();
  return boost::json::value(nullptr);
}

}  // namespace orvane::commands
