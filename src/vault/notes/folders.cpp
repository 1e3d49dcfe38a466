/*
 * Creates a folder at the vault root from a typed name, and lists the folders directly under the
 * root. Making a folder runs the name through the note-title sanitiser and then the path guard.
 * Listing opens the root as an OpenFolder, pulls qualifying names one at a time from
 * next_subfolder_name, keys each with lowercase_sort_key, and stable-sorts on the keys.
 */
#include "vault/notes/folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/utf8.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/notes/names.hpp"
#include "vault/notes/note_files.hpp"
#include "vault/notes/notes.hpp"
#include "vault/paths/file_identity.hpp"
#include "vault/paths/path_guard.hpp"
#include "vault/paths/vault_access.hpp"

namespace orvane::vault {

Result<std::string> make_folder(std::string_view vault, std::string_view name) {
  const std::string stem = fit_stem_to_name_limit(title_to_file_stem(name), 0);
  // The sanitiser answers kUntitledStem for a blank name; only a name that trims to nothing is
  // refused, so a typed name that really maps to that stem still makes a folder.
  if (stem == kUntitledStem && trim_white_space(name).empty()) return fail(kEmptyFolderNameText);
  auto guarded = guard_and_open(vault, stem);
  if (!guarded) return guarded.error();
  os::Opened made = guarded->root.make_folders(guarded->relative, O_PATH);
  if (!made.ok()) return access_error(kMkdirFailedLead, made.error);
  return stem;
}

Result<OpenFolder> OpenFolder::open(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return fail(os::last_error_text());
  return OpenFolder(dir);
}

OpenFolder::~OpenFolder() {
  // A moved-from OpenFolder holds null, so each stream is closed once.
  if (dir_ != nullptr) ::closedir(dir_);
}

std::optional<std::string> next_subfolder_name(OpenFolder& folder) {
  for (;;) {
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) return std::nullopt;
    const std::string_view name(entry->d_name);
    // Skips ".", ".." and every hidden name.
    if (name.empty() || name.front() == '.') continue;
    if (name.find('\\') != std::string_view::npos || !is_valid_utf8(name)) continue;
    struct stat info {};
    // Flags 0 follow links, so a link to a folder counts as one; an entry that vanished or cannot
    // be examined since readdir is skipped.
    if (::fstatat(::dirfd(folder.get()), entry->d_name, &info, 0) != 0) continue;
    if (!S_ISDIR(info.st_mode)) continue;
    return std::string(name);
  }
}

std::string lowercase_sort_key(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  std::string key;
  // The root locale avoids language-specific mappings, so the same name always gives the same key.
  text.toLower(icu::Locale::getRoot()).toUTF8String(key);
  return key;
}

Result<std::vector<std::string>> list_subfolders(std::string_view vault) {
  const std::string root(vault);
  // A missing vault or one that is not a folder gives an empty list, not an error.
  if (!is_folder(root)) return std::vector<std::string>();
  auto folder = OpenFolder::open(root);
  if (!folder) return fail_with(kReadDirFailedLead, folder.message());

  std::vector<std::pair<std::string, std::string>> keyed;  // (sort key, name)
  while (auto name = next_subfolder_name(*folder)) {
    std::string key = lowercase_sort_key(*name);
    keyed.emplace_back(std::move(key), std::move(*name));
  }
  // std::string compares as unsigned bytes, which is the UTF-8 byte order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  return names;
}

}  // namespace orvane::vault
