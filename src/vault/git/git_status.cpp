/*
 * Reads the vault's git branch and changed files using two git runs. read_git_status first checks
 * that the vault is an existing absolute folder. It then runs rev-parse to learn the vault's
 * prefix inside the repository, and after that a NUL-separated porcelain status limited to the
 * vault folder. Both runs go through git_command, and a run that cannot start or does not succeed
 * leaves the status empty. parse_git_status splits the output into fields, takes the branch from
 * the "## " header, and keeps only paths under the prefix, with the prefix stripped.
 */
#include "vault/git/git_status.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cctype>
#include <optional>

#include "common/utf8.hpp"

namespace orvane::vault {

namespace {

// Variables that point git at a repository, index or configuration other than the vault's
// own; inherited from whoever started us, they would make git read somewhere else.
constexpr const char* kRepositoryVariables[] = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
};

// The branch line starts with "## ". On a repository without commits, the branch name follows one
// of the next two phrases instead of standing alone.
constexpr std::string_view kBranchHeader = "## ";
constexpr std::string_view kNoCommitsYet = "No commits yet on ";
constexpr std::string_view kInitialCommit = "Initial commit on ";

bool is_existing_absolute_folder(std::string_view vault) {
  if (vault.empty() || vault.front() != '/') return false;
  // A NUL would cut the path short at c_str(), so stat would look at a different, shorter path;
  // such a vault is refused.
  if (vault.find('\0') != std::string_view::npos) return false;
  struct stat info {};
  return ::stat(std::string(vault).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> run_git(std::string_view vault, std::vector<std::string> arguments) {
  auto launch = git_command(vault);
  for (auto& argument : arguments) launch.arguments.push_back(std::move(argument));
  auto run = os::run_process(launch);
  // A launch failure and an unsuccessful exit both give nothing, and read_git_status turns that
  // into the empty status.
  if (!run || !run->succeeded()) return std::nullopt;
  return std::move(run->out);
}

std::string branch_of(std::string_view header) {
  if (header.starts_with(kNoCommitsYet)) {
    header.remove_prefix(kNoCommitsYet.size());
  } else if (header.starts_with(kInitialCommit)) {
    header.remove_prefix(kInitialCommit.size());
  }
  // Drops the upstream part, so "main...origin/main [ahead 1]" gives "main"; with no "..." the
  // whole rest is the branch.
  return std::string(header.substr(0, header.find("...")));
}

void add_changed(std::vector<std::string>& changed, std::string_view path,
                 std::string_view prefix) {
  // With prefix "notes/", "notes/a.md" becomes "a.md" and "src/x.c" is dropped; an empty prefix
  // keeps every path as it is.
  if (path.starts_with(prefix)) changed.emplace_back(path.substr(prefix.size()));
}

}  // namespace

boost::json::value to_json(const GitStatus& status) {
  boost::json::array changed;
  for (const auto& path : status.changed) changed.emplace_back(path);
  return boost::json::object{{"branch", status.branch}, {"changed", std::move(changed)}};
}

os::ProcessSpec git_command(std::string_view vault) {
  os::ProcessSpec launch;
  launch.program = "git";
  launch.arguments = {"-c", "core.fsmonitor=false",     "-c", "core.untrackedCache=false",
                      "-c", "core.hooksPath=/dev/null", "-C", std::string(vault)};
  launch.environment.push_back({"GIT_OPTIONAL_LOCKS", "0"});
  for (const char* name : kRepositoryVariables) launch.environment.push_back({name, std::nullopt});
  launch.time_limit = kGitTimeLimit;
  return launch;
}

GitStatus parse_git_status(std::string_view porcelain, std::string_view prefix) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The <= together with min() takes a last field that has no trailing NUL; empty fields between
  // consecutive NULs are skipped.
  while (start <= porcelain.size()) {
    const auto end = std::min(porcelain.find('\0', start), porcelain.size());
    if (end > start) fields.push_back(utf8_lossy(porcelain.substr(start, end - start)));
    start = end + 1;
  }

  GitStatus status;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string_view field = fields[i];
    if (field.starts_with(kBranchHeader)) {
      status.branch = branch_of(field.substr(kBranchHeader.size()));
      continue;
    }
    // An entry reads "XY path": two status letters and a space, so the path starts at index 3.
    if (field.size() < 3) continue;
    add_changed(status.changed, field.substr(3), prefix);
    const bool moved = field[0] == 'R' || field[0] == 'C' || field[1] == 'R' || field[1] == 'C';
    // With -z, a rename or copy puts its source path in the next field, which has no "XY " lead.
    // That source counts as changed too and is stepped over.
    if (moved && i + 1 < fields.size()) add_changed(status.changed, fields[++i], prefix);
  }
  // Sort then unique gives the ascending, repeat-free list that GitStatus promises, even when a
  // path appears both as a source and as an entry.
  std::sort(status.changed.begin(), status.changed.end());
  status.changed.erase(std::unique(status.changed.begin(), status.changed.end()),
                       status.changed.end());
  return status;
}

GitStatus read_git_status(std::string_view vault) {
  // An empty or relative vault would be read against our own working folder.
  if (!is_existing_absolute_folder(vault)) return {};
  auto prefix = run_git(vault, {"rev-parse", "--show-prefix"});
  if (!prefix) return {};
  std::string prefix_text = utf8_lossy(*prefix);
  // rev-parse ends its answer with a line feed; trimming it lets the prefix match the paths byte
  // for byte.
  while (!prefix_text.empty() && std::isspace(static_cast<unsigned char>(prefix_text.back()))) {
    prefix_text.pop_back();
  }
  // The "." pathspec, taken relative to the -C vault folder, limits the output to the vault, but
  // porcelain paths are relative to the repository top, hence the prefix.
  auto porcelain = run_git(vault, {"status", "--porcelain=v1", "-b", "-z", "--", "."});
  if (!porcelain) return {};
  return parse_git_status(*porcelain, prefix_text);
}

}  // namespace orvane::vault
