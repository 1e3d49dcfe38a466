// Finding and reading the files that hold ignore rules: a folder's own .gitignore and .ignore,
// a repository's info/exclude.
#pragma once

#include <optional>
#include <string>

namespace orvane::vault::ignore {

inline constexpr const char* kGitignoreName = ".gitignore";
inline constexpr const char* kDotIgnoreName = ".ignore";
inline constexpr const char* kGitFolderName = ".git";
inline constexpr const char* kJujutsuFolderName = ".jj";

// The text of the regular file name inside the open folder dir_fd (links followed), or
// nothing when it is missing, unreadable, or not a regular file. Never waits on a FIFO.
std::optional<std::string> read_rules_file_at(int dir_fd, const char* name);
std::optional<std::string> read_rules_file(const std::string& path);

// Whether the open folder is the top of a repository: it holds .git (a folder, or a file
// naming the real git folder) or .jj. Links are followed.
bool is_repository_top(int dir_fd);

// The repository's exclude file, info/exclude in its common git folder: .git itself, or
// for a ".git" file ("gitdir: <dir>", as worktrees and submodules have) that folder, or the
// one its "commondir" file names. folder_path is the top folder's path, for relative names.
std::optional<std::string> exclude_file_path(int dir_fd, const std::string& folder_path);

}  // namespace orvane::vault::ignore
