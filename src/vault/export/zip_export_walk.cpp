#include "vault/export/zip_export_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vault/listing/listable_name.hpp"
#include "vault/paths/vault_relative_path.hpp"

namespace orvane::vault {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
// Folders kept open along the way down; a deeper tree opens again from the vault folder only
// the few it comes back to, so depth never runs out of descriptors.
constexpr std::size_t kHeldFolders = 64;

struct Entry {
  std::string name;
  unsigned char type;  // a d_type value
};

struct Folder {
  os::UniqueFd fd;       // closed for folders far above the one being read
  std::string relative;  // on disk: "" at the root, else "a/b"
  std::string prefix;    // entry-name prefix: "" at the root, else "a/b/"
  std::vector<Entry> entries;
  std::size_t next = 0;
};

// The whole listing at once, so reading it holds no descriptor beyond the folder's own.
std::vector<Entry> read_entries(int folder_fd) {
  std::vector<Entry> entries;
  const int copy = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return entries;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return entries;
  }
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), item->d_type});
  }
  ::closedir(dir);
  return entries;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty()) path += '/';
  path += name;
  return path;
}

}  // namespace

std::vector<ExportFile> collect_export_files(const os::ConfinedRoot& root) {
  std::vector<ExportFile> files;
  std::vector<Folder> stack;
  os::Opened top = root.open("", kFolderFlags);
  if (!top.ok()) return files;
  auto entries = read_entries(top.fd.get());
  stack.push_back({std::move(top.fd), "", "", std::move(entries)});
  while (!stack.empty()) {
    Folder& folder = stack.back();
    if (folder.next == folder.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Entry entry = std::move(folder.entries[folder.next++]);
    if (entry.name.front() == '.') continue;  // hidden files, and hidden folders whole
    if (entry.name.find('\\') != std::string::npos) continue;
    if (!folder.fd.valid()) {
      os::Opened again = root.open_no_links(folder.relative, kFolderFlags);
      if (!again.ok()) {
        folder.next = folder.entries.size();
        continue;
      }
      folder.fd = std::move(again.fd);
    }
    std::string relative = join(folder.relative, entry.name);

    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(folder.fd.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(info.st_mode)   ? DT_DIR
             : S_ISREG(info.st_mode) ? DT_REG
             : S_ISLNK(info.st_mode) ? DT_LNK
                                     : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      os::UniqueFd child(::openat(folder.fd.get(), entry.name.c_str(), kFolderFlags));
      if (!child.valid()) continue;
      std::string prefix = folder.prefix + utf8_lossy(entry.name) + "/";
      auto child_entries = read_entries(child.get());
      stack.push_back(
          {std::move(child), std::move(relative), std::move(prefix), std::move(child_entries)});
      if (stack.size() > kHeldFolders) stack[stack.size() - 1 - kHeldFolders].fd = os::UniqueFd();
      continue;  // `folder` may dangle from here on
    }
    if (!is_listable_name(entry.name)) continue;
    if (type == DT_REG) {
      files.push_back({std::move(relative), folder.prefix + entry.name, false});
      continue;
    }
    if (type != DT_LNK) continue;
    // A link is taken only as a regular file inside the vault: a link to a key in the home
    // folder must not travel in the archive.
    os::Opened target = root.open(relative, O_PATH);
    struct stat info {};
    if (!target.ok() || ::fstat(target.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back({std::move(relative), folder.prefix + entry.name, true});
  }
  return files;
}

std::vector<ExportFile> collect_export_files(std::string_view vault) {
  auto root = os::ConfinedRoot::open(vault);
  if (!root) return {};
  return collect_export_files(*root);
}

}  // namespace orvane::vault
