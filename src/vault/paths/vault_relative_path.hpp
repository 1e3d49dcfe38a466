// A path inside the vault as the pages name it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::vault {

// The rest of path after root, compared component by component ("" when path is not below
// root, is root itself, or is missing), as text: invalid UTF-8 replaced by U+FFFD and every
// '\' turned into '/'.
std::string vault_relative_path(std::string_view root, std::optional<std::string_view> path);

// Text with each invalid UTF-8 sequence replaced by U+FFFD, one for each maximal invalid part.
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvane::vault
