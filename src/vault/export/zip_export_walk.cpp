#include "vault/export/zip_export_walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "common/utf8.hpp"
#include "vault/listing/listable_name.hpp"
#include "vault/notes/notes.hpp"

namespace orvane::vault {

namespace {

struct Entry {
  std::string name;
  unsigned char type;  // a d_type value
};

struct Folder {
  std::string path;    // as read from disk: the vault string, '/', the components
  std::string prefix;  // entry-name prefix: "" at the root, else "a/b/"
  std::vector<Entry> entries;
  std::size_t next = 0;
};

// The whole listing at once, so the folder is closed before its sub-folders are opened:
// a deep tree does not hold one descriptor per level.
std::vector<Entry> read_folder(const std::string& path) {
  std::vector<Entry> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
  if (!dir) return entries;
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), item->d_type});
  }
  return entries;
}

std::optional<std::string> resolve(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool lies_inside(std::string_view path, std::string_view folder) {
  if (folder == "/") return path.size() > 1 && path.front() == '/';
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::vector<ExportFile> collect_export_files(std::string_view vault) {
  std::vector<ExportFile> files;
  std::optional<std::string> canonical_vault;  // resolved only when a link needs it
  std::vector<Folder> stack;
  stack.push_back({std::string(vault), "", read_folder(std::string(vault))});
  while (!stack.empty()) {
    Folder& folder = stack.back();
    if (folder.next == folder.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Entry entry = std::move(folder.entries[folder.next++]);
    if (entry.name.front() == '.') continue;  // hidden files, and hidden folders whole
    std::string path = join(folder.path, entry.name);

    unsigned char type = entry.type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0) continue;
      type = S_ISDIR(info.st_mode)   ? DT_DIR
             : S_ISREG(info.st_mode) ? DT_REG
             : S_ISLNK(info.st_mode) ? DT_LNK
                                     : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      std::string prefix = folder.prefix + utf8_lossy(entry.name) + "/";
      auto entries = read_folder(path);
      stack.push_back({std::move(path), std::move(prefix), std::move(entries)});
      continue;  // `folder` may dangle from here on
    }
    if (!is_listable_name(entry.name)) continue;
    if (type == DT_REG) {
      files.push_back({std::move(path), folder.prefix + entry.name, false});
      continue;
    }
    if (type != DT_LNK) continue;
    // A link is taken only as a regular file inside the vault: a link to a key in the home
    // folder must not travel in the archive.
    auto target = resolve(path);
    if (!target) continue;
    struct stat info {};
    if (::stat(target->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!canonical_vault) canonical_vault = resolve(std::string(vault));
    if (!canonical_vault || !lies_inside(*target, *canonical_vault)) continue;
    files.push_back({std::move(*target), folder.prefix + entry.name, true});
  }
  return files;
}

}  // namespace orvane::vault
