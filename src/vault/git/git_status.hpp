// The vault's git branch and changed files, read from the git command line without writing
// anything into the repository.
#pragma once

#include <boost/json/value.hpp>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/process.hpp"

namespace orvane::vault {

struct GitStatus {
  std::string branch;                // empty when git names none or cannot be asked
  std::vector<std::string> changed;  // vault-relative, ascending byte order, no repeats
};

boost::json::value to_json(const GitStatus& status);

// A git run stops here; a status that takes longer counts as git failing.
inline constexpr std::chrono::seconds kGitTimeLimit{30};

// git with the settings that keep a run read-only (no file-system monitor, no untracked
// cache, no hooks, no optional locks), its repository taken only from the vault folder;
// the caller appends its own arguments.
os::ProcessSpec git_command(std::string_view vault);

// The NUL-separated output of "git status --porcelain=v1 -b -z" read for a vault whose path
// inside the repository is prefix ("notes/", or "" at the top).
GitStatus parse_git_status(std::string_view porcelain, std::string_view prefix);

// Never fails: a vault that is not an existing absolute folder, git missing, not a
// repository or git failing all give the empty status.
GitStatus read_git_status(std::string_view vault);

}  // namespace orvane::vault
