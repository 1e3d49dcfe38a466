// The system-wide quick-note shortcut: which combination is registered now, replacing it
// with another (the new one registered before the old one is released, so a refusal keeps
// the old one), and the commands' side of changing it and remembering the change.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/app/ui/global_shortcuts.hpp"

namespace orvane {
class AppHandle;
}

namespace orvane::shell {

inline constexpr std::size_t kMaxShortcutBytes = 80;

inline constexpr const char* kShortcutUnavailableText = "Shortcut unavailable";
inline constexpr const char* kInvalidShortcutText = "Invalid shortcut";
inline constexpr const char* kShortcutIsUnavailableText = "Shortcut is unavailable";
inline constexpr const char* kInvalidPreviousShortcutText = "Invalid previous shortcut";
inline constexpr const char* kCouldNotReplaceShortcutText = "Could not replace shortcut";
inline constexpr const char* kCouldNotSaveShortcutText = "Could not save shortcut";

// Application state: the shortcut registered now, or none. Changed only by
// replace_quick_note_shortcut, which holds the lock for the whole replacement.
struct ShortcutStateData {
  std::mutex mutex;
  std::optional<std::string> shortcut;
};

// Installs an empty ShortcutStateData unless one is installed already.
void install_shortcut_state(AppHandle& app);

// The handler of every registration: a press brings up the capture window; a release does
// nothing.
void on_quick_note_shortcut(AppHandle& app, std::string_view shortcut, ShortcutState state);

Result<std::optional<std::string>> current_quick_note_shortcut(AppHandle& app);

// Registers replacement (when it is a text), then releases the current one, then records
// replacement. Nothing changes when both are the same text or both none.
Result<void> replace_quick_note_shortcut(AppHandle& app,
                                         const std::optional<std::string>& replacement);

// The command's work: trims the text (1 to kMaxShortcutBytes bytes), replaces the
// registration and remembers it in the settings file; a failed save puts the previous
// shortcut back.
Result<void> set_quick_note_shortcut(AppHandle& app, const std::optional<std::string>& shortcut);

// At start: registers the shortcut the settings file remembers. Failures are silent.
void register_remembered_quick_note_shortcut(AppHandle& app);

}  // namespace orvane::shell
