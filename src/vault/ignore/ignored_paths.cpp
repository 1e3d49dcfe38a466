#include "vault/ignore/ignored_paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/ignore/ignore_files.hpp"
#include "vault/paths/canonical_path.hpp"
#include "vault/paths/path_guard.hpp"

namespace orvane::vault {

namespace {

using RulesEntry = std::variant<ignore::RuleSet, CommandError>;

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

RulesEntry load_rules(const std::string& folder) {
  const std::string file = joined(folder, ignore::kGitignoreName);
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    // Missing, or a part of the way is missing or is a file: the folder has no rules.
    if (errno == ENOENT || errno == ENOTDIR) return ignore::RuleSet();
    return fail_with(kIgnoreRulesUnavailableLead, os::last_error_text());
  }
  if (S_ISDIR(info.st_mode)) return ignore::RuleSet();
  auto text = os::read_regular_file(file);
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
  if (found == by_folder_.end()) {
    const std::string folder = relative.empty() ? root_ : joined(root_, relative);
    found = by_folder_.emplace(relative, load_rules(folder)).first;
  }
  return found->second;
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
