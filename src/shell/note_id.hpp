// The rules a captured note's id must pass before the shell keeps it. The id is the pages'
// opaque text; only when a vault is named is it also read as a vault-relative path.
//
// The rules are pure text rules, the same on every platform, so a page sends the same id
// everywhere: a Windows drive or share path is refused on Linux too.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvane::shell {

inline constexpr std::size_t kMaxNoteIdBytes = 1024;

// The rules in the order they are checked; the first one an id breaks is reported.
enum class NoteIdRule {
  kLength,           // 1 to kMaxNoteIdBytes bytes
  kEncoding,         // well-formed UTF-8 (a JSON reader never hands over anything else)
  kTrimmed,          // no Unicode white space at either end
  kControl,          // no U+0000-U+001F, U+007F-U+009F
  kScheme,           // no "://"
  kBackslash,        // no '\'
  kWindowsAbsolute,  // not "C:/..." nor "//server/..."
  kParent,           // no ".." component
};

// The first rule the id breaks, or nullopt when it passes them all.
std::optional<NoteIdRule> broken_note_id_rule(std::string_view id);
inline bool is_valid_note_id(std::string_view id) { return !broken_note_id_rule(id); }

// True when the text has a '\' byte.
bool contains_backslash(std::string_view text);

// True when the text, split on '/' and '\', has a component that is exactly "..".
bool has_parent_component(std::string_view text);

// Absolute as Windows reads paths: a drive letter, ':' and a separator, or two leading
// separators. A single leading '/' is not absolute in this sense.
bool is_windows_absolute(std::string_view text);

}  // namespace orvane::shell
