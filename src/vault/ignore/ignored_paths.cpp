#include "vault/ignore/ignored_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/os/confined_root.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/ignore/ignore_files.hpp"
#include "vault/paths/canonical_path.hpp"
#include "vault/paths/path_guard.hpp"

namespace orvane::vault {

namespace {

using RulesEntry = std::variant<ignore::RuleSet, CommandError>;

// The rules of one folder's .gitignore, read beneath the vault folder: a folder swapped for a
// link to somewhere outside has no rules of the vault's.
RulesEntry load_rules(const os::ConfinedRoot& root, const std::string& relative) {
  const std::string file = relative.empty() ? std::string(ignore::kGitignoreName)
                                            : relative + "/" + ignore::kGitignoreName;
  os::Opened found = root.open(file, O_PATH);
  if (!found.ok()) {
    // Missing, or a part of the way is missing or is a file: the folder has no rules.
    if (found.error == ENOENT || found.error == ENOTDIR || found.error == os::kEscapeErrno) {
      return ignore::RuleSet();
    }
    return fail_with(kIgnoreRulesUnavailableLead, os::system_error_text(found.error));
  }
  struct stat info {};
  if (::fstat(found.fd.get(), &info) != 0) {
    return fail_with(kIgnoreRulesUnavailableLead, os::last_error_text());
  }
  if (S_ISDIR(info.st_mode)) return ignore::RuleSet();
  os::Opened readable = root.open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!readable.ok()) {
    return fail_with(kIgnoreRulesFailedLead, os::system_error_text(readable.error));
  }
  auto text = os::read_open_file(readable.fd.get(), std::numeric_limits<std::uint64_t>::max());
  if (!text) return fail_with(kIgnoreRulesFailedLead, text.message());
  // Every line git accepts parses; a line whose pattern can never match only matches nothing.
  return ignore::RuleSet::parse(*text);
}

// The path's components after the guard, joined by single '/'s.
std::string relative_components(std::string_view root, std::string_view resolved) {
  std::string relative;
  std::string_view rest = resolved.substr(root.size());
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (!part.empty()) {
      if (!relative.empty()) relative += '/';
      relative += part;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return relative;
}

}  // namespace

const RulesEntry& IgnoreRulesCache::rules_of(const std::string& relative) {
  auto found = by_folder_.find(relative);
  if (found != by_folder_.end()) return found->second;
  if (!confined_ && !root_error_) {
    // A NUL would cut the path short and name some other folder.
    os::UniqueFd folder(root_.find('\0') == std::string::npos
                            ? ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                            : (errno = EINVAL, -1));
    if (folder.valid()) {
      confined_.emplace(os::ConfinedRoot::adopt(std::move(folder)));
    } else {
      root_error_ = errno;
    }
  }
  RulesEntry entry = ignore::RuleSet();
  if (confined_) {
    entry = load_rules(*confined_, relative);
  } else if (root_error_ != ENOENT && root_error_ != ENOTDIR) {
    // A vault folder that is missing has no rules; one that cannot be opened has unknown ones.
    entry = fail_with(kIgnoreRulesUnavailableLead, os::system_error_text(root_error_));
  }
  return by_folder_.emplace(relative, std::move(entry)).first->second;
}

Result<bool> is_path_ignored(IgnoreRulesCache& cache, std::string_view path) {
  auto resolved = resolve_vault_path(cache.root(), path);
  if (!resolved) return resolved.error();
  const std::string relative = relative_components(cache.root(), *resolved);
  const std::string_view whole = relative;

  // The folders on the way, from the root down; their names are prefixes of relative, and
  // their rule sets live in the cache's map, whose entries never move.
  std::vector<ignore::FolderRuleSet> on_the_way;
  std::size_t start = 0;
  while (start < whole.size()) {
    const auto slash = whole.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::size_t end = last ? whole.size() : slash;
    const std::string_view folder = whole.substr(0, start == 0 ? 0 : start - 1);
    const RulesEntry& entry = cache.rules_of(std::string(folder));
    if (const auto* failure = std::get_if<CommandError>(&entry)) return *failure;
    on_the_way.push_back(ignore::FolderRuleSet{folder, &std::get<ignore::RuleSet>(entry)});
    // Nothing below an excluded folder can be taken back in by deeper rules.
    if (ignore::match_in_folders(on_the_way, whole.substr(0, end), !last).verdict ==
        ignore::Verdict::ignore) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

Result<std::vector<std::string>> filter_ignored_paths(std::string_view vault,
                                                      const std::vector<std::string>& paths) {
  // A NUL would cut the path short and name some other folder.
  if (vault.find('\0') != std::string_view::npos) {
    return fail_with(kFolderUnavailableLead, os::system_error_text(EINVAL));
  }
  std::unique_ptr<char, decltype(&std::free)> canonical(
      ::realpath(std::string(vault).c_str(), nullptr), &std::free);
  if (!canonical) return fail_with(kFolderUnavailableLead, os::last_error_text());

  IgnoreRulesCache cache(canonical.get());
  std::vector<std::string> ignored;
  for (const auto& path : paths) {
    auto verdict = is_path_ignored(cache, path);
    if (!verdict) return verdict.error();
    if (*verdict) ignored.push_back(path);
  }
  return ignored;
}

}  // namespace orvane::vault
