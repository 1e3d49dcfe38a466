// Which paths of the watcher's events matter to the pages, as vault-relative text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::watcher {

// The pages' own per-vault folder, hidden from change events.
inline constexpr const char* kPagesFolderName = ".orvane4";

// The non-empty components, so "a//b/" and "a/b" name the same place.
std::vector<std::string_view> path_components(std::string_view path);

// The event path's components below the vault path (none for the vault folder itself), or
// nothing when it lies outside, compared by whole components.
std::optional<std::vector<std::string_view>> components_below(std::string_view vault_path,
                                                              std::string_view event_path);

// The event path relative to the vault path with '/' separators ("" for the vault folder
// itself), or nothing when the path lies outside the vault (compared by whole components),
// inside a ".orvane4" folder, ends in ".ntmp", or holds a '\' in a name: on this system that is
// an ordinary character, so no vault-relative path can name such a file, and the listing
// leaves it out as well.
std::optional<std::string> watch_event_relative_path(std::string_view vault_path,
                                                     std::string_view event_path);

}  // namespace orvane::watcher
