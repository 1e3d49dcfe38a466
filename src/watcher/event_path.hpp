// Which paths of the watcher's events matter to the pages, as vault-relative text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::watcher {

// The pages' own per-vault folder, hidden from change events.
inline constexpr const char* kPagesFolderName = ".orvane4";
// The temporary files of note saving.
inline constexpr const char* kSaveTemporarySuffix = ".ntmp";

// The event path relative to the vault path with '/' separators ("" for the vault folder
// itself), or nothing when the path lies outside the vault (compared by whole components),
// inside a ".orvane4" folder, ends in ".ntmp", or holds a '\' in a name: on this system that is
// an ordinary character, so no vault-relative path can name such a file, and the listing
// leaves it out as well.
std::optional<std::string> watch_event_relative_path(std::string_view vault_path,
                                                     std::string_view event_path);

}  // namespace orvane::watcher
