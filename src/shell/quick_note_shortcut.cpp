/*
 * Keeps the registered quick-note shortcut in a ShortcutStateData held as application state. Every
 * query and change looks it up, takes its mutex, and fails when it is missing.
 * replace_quick_note_shortcut swaps the system registration while holding that lock.
 * set_quick_note_shortcut trims and checks the text, swaps it in, then saves it, and swaps back
 * when the save fails. At start the remembered shortcut is registered through the same swap.
 */
#include "shell/quick_note_shortcut.hpp"

#include "platform/app/app_handle.hpp"
#include "shell/shortcut_settings.hpp"
#include "shell/window_actions.hpp"
#include "vault/notes/names.hpp"

namespace orvane::shell {

void install_shortcut_state(AppHandle& app) { app.manage(std::make_shared<ShortcutStateData>()); }

void on_quick_note_shortcut(AppHandle& app, std::string_view, ShortcutState state) {
  // Only a press acts. When no WindowActions are installed the press is dropped, and a failure to
  // open the window is ignored.
  if (state != ShortcutState::pressed) return;
  if (WindowActions* windows = window_actions(app)) (void)windows->open_capture_window();
}

Result<std::optional<std::string>> current_quick_note_shortcut(AppHandle& app) {
  auto state = app.state<ShortcutStateData>();
  if (!state) return fail(kShortcutUnavailableText);
  std::lock_guard lock(state->mutex);
  return state->shortcut;
}

Result<void> replace_quick_note_shortcut(AppHandle& app,
                                         const std::optional<std::string>& replacement) {
  auto state = app.state<ShortcutStateData>();
  if (!state) return fail(kShortcutUnavailableText);
  std::lock_guard lock(state->mutex);
  const std::optional<std::string> current = state->shortcut;
  // Equal optionals end here with no system call: setting "Ctrl+Alt+N" over "Ctrl+Alt+N", or none
  // over none, succeeds and changes nothing.
  if (current == replacement) return {};

  GlobalShortcuts& shortcuts = app.global_shortcuts();
  std::optional<Accelerator> registered;
  if (replacement) {
    auto parsed = parse_accelerator(*replacement);
    if (!parsed) return fail(kInvalidShortcutText);
    auto done =
        shortcuts.register_shortcut(*parsed, [&app, text = *replacement](ShortcutState pressed) {
          on_quick_note_shortcut(app, text, pressed);
        });
    if (!done) return fail(kShortcutIsUnavailableText);
    registered = std::move(*parsed);
  }
  // Reached only after the replacement is registered, so a refused replacement has already
  // returned above with the old shortcut still registered and recorded.
  if (current) {
    auto previous = parse_accelerator(*current);
    auto released = previous ? shortcuts.unregister_shortcut(*previous) : Result<void>();
    if (!previous || !released) {
      // The state still names the current shortcut, so the new grab must not outlive this.
      if (registered) (void)shortcuts.unregister_shortcut(*registered);
      return fail(previous ? kCouldNotReplaceShortcutText : kInvalidPreviousShortcutText);
    }
  }
  state->shortcut = replacement;
  return {};
}

Result<void> set_quick_note_shortcut(AppHandle& app, const std::optional<std::string>& shortcut) {
  std::optional<std::string> trimmed;
  if (shortcut) {
    const std::string_view text = vault::trim_white_space(*shortcut);
    if (text.empty() || text.size() > kMaxShortcutBytes) return fail(kInvalidShortcutText);
    trimmed = std::string(text);
  }
  // The previous value is read before the swap so that a failed save can restore it.
  auto previous = current_quick_note_shortcut(app);
  if (!previous) return previous.error();
  auto replaced = replace_quick_note_shortcut(app, trimmed);
  if (!replaced) return replaced;
  // If the settings file cannot be written, the registration is swapped back to the previous
  // shortcut; the result of that restore is not checked.
  if (!write_shortcut_settings(app, trimmed)) {
    (void)replace_quick_note_shortcut(app, *previous);
    return fail(kCouldNotSaveShortcutText);
  }
  return {};
}

void register_remembered_quick_note_shortcut(AppHandle& app) {
  (void)replace_quick_note_shortcut(app, read_shortcut_settings(app));
}

}  // namespace orvane::shell
