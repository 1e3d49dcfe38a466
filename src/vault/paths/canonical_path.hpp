// The canonical form of a vault folder: the folder's lasting identity, and the vault
// string the pages send with every later command.
#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::vault {

inline constexpr const char* kFolderUnavailableLead = "folder unavailable: ";
inline constexpr const char* kNotAFolderText = "not a folder";
inline constexpr const char* kFolderPathNotUtf8Text = "folder path is not valid UTF-8";

struct CanonicalVaultPath {
  std::string path;
  std::string comparison_key;  // an exact copy of path
};

boost::json::value to_json(const CanonicalVaultPath& canonical);

// The folder's real path, links followed. On this system '\' is an ordinary character and
// stays as it is; a path that is not valid UTF-8 is refused rather than answered in a lossy
// form that would name no folder.
Result<CanonicalVaultPath> canonical_vault_path(std::string_view vault);

}  // namespace orvane::vault
