// Which files a zip export takes, in the order it writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::vault {

struct ExportFile {
  std::string read_path;   // where the bytes are read: the file, or a link's resolved target
  std::string entry_name;  // vault-relative with '/' separators, as valid UTF-8
  bool via_link = false;
};

// Walks the vault depth first in the order the file system lists each folder, a folder's
// contents right after the folder. Names beginning with '.' are passed over (a folder with
// its whole subtree); links to folders are not entered; a link to a file is taken only when
// its target lies inside the vault. Files must pass the listing's name rule. Folders and
// entries that cannot be read are passed over silently.
std::vector<ExportFile> collect_export_files(std::string_view vault);

}  // namespace orvane::vault
