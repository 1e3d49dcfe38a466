/*
 * Two commands act on the app's WindowActions. focus_window_now brings the calling window forward,
 * and open_quick_note opens the capture window. Both abort when the call lacks an app and answer
 * null on success.
 */
#include "lib/commands/window_commands.hpp"

#include <cstdlib>

#include "shell/window_actions.hpp"

namespace orvane::commands {

namespace {

shell::WindowActions* windows_of(const Call& call) {
  if (call.app == nullptr) std::abort();  // invariant: the framework always names the app
  // The result may be null when no window actions are installed; both callers check for that.
  return shell::window_actions(*call.app);
}

}  // namespace

CommandReply focus_window_now(Call& call) {
  shell::WindowActions* windows = windows_of(call);
  if (windows == nullptr) return CommandError(shell::kNoWindowsText);
  (void)windows->show_and_focus(call.window_label);
  return boost::json::value(nullptr);
}

CommandReply open_quick_note(Call& call) {
  shell::WindowActions* windows = windows_of(call);
  // Missing window actions and a failed open give the same error text.
  if (windows == nullptr || !windows->open_capture_window()) {
    return CommandError(kCouldNotOpenQuickNoteText);
  }
  return boost::json::value(nullptr);
}

}  // namespace orvane::commands
