// Which files a zip export takes, in the order it writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/confined_root.hpp"

namespace orvane::vault {

struct ExportFile {
  std::string relative;    // on disk, below the vault folder, '/'-separated
  std::string entry_name;  // vault-relative with '/' separators, as valid UTF-8
  bool via_link = false;   // a link to a file inside the vault: read through it
};

// Walks the vault depth first in the order the file system lists each folder, a folder's
// contents right after the folder, each folder opened from its parent's descriptor without
// following links. Names beginning with '.' are passed over (a folder with its whole subtree),
// and so are names holding '\', which no page path can name; links to folders are not entered;
// a link to a file is taken only when it resolves to a regular file inside the vault. Files
// must pass the listing's name rule. Folders and entries that cannot be read are passed over.
std::vector<ExportFile> collect_export_files(const os::ConfinedRoot& root);
std::vector<ExportFile> collect_export_files(std::string_view vault);

}  // namespace orvane::vault
