// The listing walk: every entry of a vault the pages may be shown, in listing order, each
// with whether the gitignore-aware walk reaches it.
//
// Design note: the two walks a listing needs (the name-filtered listing walk and the
// gitignore-aware walk that decides `ignored`) are merged into one pass. Each folder is read
// once; the ignore rules in force for it come from vault/ignore (FolderRules), and a folder
// those rules exclude is still entered for the listing, its entries all flagged ignored and
// its own ignore files never read, exactly as a separate gitignore-aware walk would not reach
// them. Folders are read in parallel (helper threads join once two folders wait to be read),
// each one's entries kept in the order the file system lists them; the tree is then visited
// depth first, which gives the order of a plain serial walk.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "vault/ignore/git_config.hpp"
#include "vault/listing/case_sensitivity.hpp"

namespace orvane::vault {

enum class WalkItemKind : std::uint8_t { file, folder, unreadable };

struct WalkItem {
  WalkItemKind kind = WalkItemKind::file;
  std::string path;            // vault-relative, '/'-separated; "" for the vault folder itself
  std::uint64_t modified = 0;  // files: last-write time in milliseconds
  std::uint64_t size = 0;      // files: bytes
  bool ignored = false;        // files and folders: the gitignore-aware walk does not reach it
};

inline constexpr unsigned kMaxWalkThreads = 8;

// A file as the walk finds it, before the tree is handed out in order.
struct FoundFile {
  std::string_view name;  // in its folder; the end of path, so NUL-terminated as path is
  std::string_view path;  // vault-relative, NUL-terminated
  std::uint64_t modified = 0;
  std::uint64_t size = 0;
  bool ignored = false;
};

// The files of one folder, once it has been read: called on the walk's own threads, in no set
// order, with the folder still open (folder_fd), for a caller that reads files while the rest
// of the vault is still being walked. Every file item the walk hands out passes through it
// exactly once.
using FolderFilesHook = std::function<void(int folder_fd, std::span<const FoundFile> files)>;

struct WalkSettings {
  ignore::GitUserFiles user_files = ignore::GitUserFiles::from_environment();
  unsigned threads = 0;             // 0: one per core, at most kMaxWalkThreads
  FolderFilesHook on_folder_files;  // optional
  // Optional: told how many file items are about to be handed out, before the first item.
  std::function<void(std::size_t files)> on_file_count;
};

struct WalkSummary {
  bool root_readable = false;  // the vault folder could be opened for enumeration
  // The vault folder's own answer, or undetermined when a folder below answered otherwise.
  CaseSensitivity case_sensitivity = CaseSensitivity::undetermined;
};

using WalkVisitor = std::function<void(WalkItem&&)>;

// Walks the vault folder (vault as given; a link to a folder is read through) and hands each
// item to visit, in order: depth first from the vault folder, a folder's entries in the order
// the file system lists them, a sub-folder's contents right after it. Left out, with nothing
// below them: names that is_listable_name rejects, `node_modules`, links, and anything that
// is neither a regular file nor a folder. A file or folder whose name holds '\' cannot be
// named by a page path; it comes as an unreadable item. So does a folder that cannot be
// enumerated (after its folder item; "" for the vault folder) and a file whose metadata
// cannot be read. Hidden names never reach the gitignore-aware walk, so they are never
// needed for `ignored`.
WalkSummary walk_vault(std::string_view vault, const WalkSettings& settings,
                       const WalkVisitor& visit);

// Walks one part of the vault: the entry at part, a vault-relative path ('/'-separated, not
// empty) every name of which the walk above would show, with the ignored flag that walk would
// give it, and when it is a folder, its folder item and everything below it. The items are
// those walk_vault hands out for part and below it, in the same order. A folder on the way
// that cannot be entered comes as an unreadable item, and nothing below it; a part that is
// gone, or that a link or something other than a file or folder stands on the way to, gives
// nothing. root_readable is false, and nothing comes, when the vault folder cannot be opened.
// Case sensitivity is not probed: the summary answers undetermined.
WalkSummary walk_vault_part(std::string_view vault, std::string_view part,
                            const WalkSettings& settings, const WalkVisitor& visit);

}  // namespace orvane::vault
