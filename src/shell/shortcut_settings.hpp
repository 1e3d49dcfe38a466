// The settings file that remembers the quick-note shortcut across runs:
// quick-note-shortcut.json in the application's configuration folder, holding one JSON
// value, the shortcut's text as a string or null for none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane {
class AppHandle;
}

namespace orvane::shell {

inline constexpr const char* kDefaultQuickNoteShortcut = "Ctrl+Alt+N";
inline constexpr const char* kShortcutSettingsFileName = "quick-note-shortcut.json";
inline constexpr const char* kShortcutSettingsTempName = "quick-note-shortcut.tmp";

// The shortcut a file's content names: its string (escapes decoded, not trimmed), none for
// null, and the default for anything else: text that is not UTF-8, not one JSON value
// (white space around it allowed), a byte-order mark, or a value of another kind.
std::optional<std::string> shortcut_from_settings_text(std::string_view text);

// The remembered shortcut: the default when the folder or file cannot be had or read.
std::optional<std::string> read_shortcut_settings(AppHandle& app);

// Replaces the file through quick-note-shortcut.tmp beside it, creating the folder first.
// A temporary file written before a failure is left in place.
Result<void> write_shortcut_settings(AppHandle& app, const std::optional<std::string>& shortcut);

}  // namespace orvane::shell
