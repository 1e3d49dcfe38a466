/*
 * Lists the vault's files by a depth-first walk over a stack of vault-relative folder paths,
 * starting at "" for the vault itself. Each folder is opened without following links below the
 * vault path. A folder that fails to open, a name holding '\\', or an entry whose type cannot be
 * read goes to unreadable, and the walk carries on. Regular files are listed as not ignored; every
 * other kind is left out.
 */
#include "watcher/snapshot_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

#include "common/utf8.hpp"
#include "platform/os/files.hpp"

namespace orvane::watcher {

namespace {

// The listing's name rule: no hidden names, no save temporaries, no node_modules, UTF-8 only.
bool is_listed_name(std::string_view name) {
  // A skipped folder such as ".git" is never pushed, so nothing below it is listed either.
  return !name.empty() && name.front() != '.' && !name.ends_with(".ntmp") &&
         name != "node_modules" && is_valid_utf8(name);
}

std::string child_of(const std::string& relative, std::string_view name) {
  return relative.empty() ? std::string(name) : relative + "/" + std::string(name);
}

}  // namespace

Result<SnapshotListing> list_snapshot_files(const std::string& vault) {
  auto info = os::stat_path(vault);
  if (!info) return fail_with(kVaultNotFoundLead, vault);
  if (!S_ISDIR(info->st_mode)) return fail_with(kVaultNotDirectoryLead, vault);

  SnapshotListing listing;
  std::vector<std::string> folders{""};
  while (!folders.empty()) {
    const std::string relative = std::move(folders.back());
    folders.pop_back();
    const std::string full = relative.empty() ? vault : vault + "/" + relative;
    // The vault path may itself be a link; nothing below it is followed.
    os::UniqueFd fd(::open(
        full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (relative.empty() ? 0 : O_NOFOLLOW)));
    // On success fdopendir takes over the descriptor, hence the release below; on failure fd still
    // owns it and closes it.
    DIR* dir = fd.valid() ? fdopendir(fd.get()) : nullptr;
    if (dir == nullptr) {
      listing.unreadable.push_back(relative);
      continue;
    }
    fd.release();
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!is_listed_name(name)) continue;
      // On this system '\' is an ordinary character, so no vault-relative path names it.
      if (name.find('\\') != std::string_view::npos) {
        listing.unreadable.push_back(child_of(relative, name));
        continue;
      }
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat entry_info {};
        if (fstatat(dirfd(dir), entry->d_name, &entry_info, AT_SYMLINK_NOFOLLOW) != 0) {
          listing.unreadable.push_back(child_of(relative, name));
          continue;
        }
        // Anything that is neither a folder nor a regular file is mapped to a link, so the checks
        // below drop it.
        type = S_ISDIR(entry_info.st_mode) ? DT_DIR : S_ISREG(entry_info.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR) {
        folders.push_back(child_of(relative, name));
      } else if (type == DT_REG) {
        listing.files.push_back({child_of(relative, name), false});
      }
    }
    closedir(dir);
  }
  return listing;
}

}  // namespace orvane::watcher
