// Folders at the vault root: creating one from a typed name, and listing the folders
// directly under the root in the order a person reads them.
#pragma once

#include <dirent.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace orvane::vault {

inline constexpr const char* kEmptyFolderNameText = "empty folder name";
inline constexpr const char* kReadDirFailedLead = "read dir failed: ";

// Creates the folder named after name (through the same sanitiser as note titles) at the
// vault root and answers that name; an existing folder is no error.
Result<std::string> make_folder(std::string_view vault, std::string_view name);

// The folder names directly under the vault root, sorted by their full Unicode lowercase
// forms compared as UTF-8 bytes, ties in listing order. A vault that is not a folder has
// none.
Result<std::vector<std::string>> list_subfolders(std::string_view vault);

// A folder's entries being read, closed on scope exit.
class OpenFolder {
 public:
  static Result<OpenFolder> open(const std::string& path);
  OpenFolder(OpenFolder&& other) noexcept : dir_(other.dir_) { other.dir_ = nullptr; }
  OpenFolder& operator=(OpenFolder&&) = delete;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();
  DIR* get() const { return dir_; }

 private:
  explicit OpenFolder(DIR* dir) : dir_(dir) {}
  DIR* dir_ = nullptr;
};

// The next entry worth showing as a sub-folder, or none at the end: a folder (links
// followed), with a valid UTF-8 name that does not begin with '.' and holds no '\' (a page
// path could not name it). Entries that cannot be examined are skipped.
std::optional<std::string> next_subfolder_name(OpenFolder& folder);

// The key the sub-folder order compares: the full Unicode lowercase form (root locale).
std::string lowercase_sort_key(std::string_view name);

}  // namespace orvane::vault
