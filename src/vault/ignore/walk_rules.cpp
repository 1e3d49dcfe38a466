/*
 * Builds each folder's ignore rules from its parent's as the walk descends, and decides paths
 * against them. step reads the folder's .ignore, and its .gitignore only inside a repository; at a
 * repository top it drops git rules from above and adds info/exclude and the global excludes file.
 * above_vault applies step to each folder above the vault, enter to each folder inside it. decide
 * tries kinds in array order, deepest entry first within each, and the first verdict wins.
 */
#include "vault/ignore/walk_rules.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/files.hpp"
#include "vault/ignore/ignore_files.hpp"

namespace orvane::vault::ignore {

// Locked because walks share this object; the excludes path is located once, and each resolved
// path is read at most once, an unreadable or empty file being cached as null.
std::shared_ptr<const RuleSet> GlobalExcludes::rules_for(const std::string& repository_top) {
  std::lock_guard lock(mutex_);
  if (!located_) {
    path_ = global_excludes_file(user_);
    located_ = true;
  }
  if (!path_) return nullptr;
  // A relative path is taken below the repository top, so different tops can get different files.
  const std::string path = path_->front() == '/' ? *path_ : repository_top + "/" + *path_;
  auto [it, inserted] = by_path_.try_emplace(path);
  if (inserted) {
    if (auto text = read_rules_file(path)) {
      auto rules = std::make_shared<RuleSet>(RuleSet::parse(*text));
      if (!rules->empty()) it->second = std::move(rules);
    }
  }
  return it->second;
}

std::shared_ptr<const FolderRules> FolderRules::none() { return std::make_shared<FolderRules>(); }

void FolderRules::add(std::vector<Anchored>& list, std::optional<std::string> text,
                      const Anchored& anchor) {
  if (!text) return;
  auto rules = std::make_shared<RuleSet>(RuleSet::parse(*text));
  if (rules->empty()) return;
  Anchored entry = anchor;
  entry.rules = std::move(rules);
  list.push_back(std::move(entry));
}

std::shared_ptr<const FolderRules> FolderRules::step(const FolderSight& sight,
                                                     const Anchored& anchor,
                                                     GlobalExcludes& global) const {
  const bool top = sight.has_repository_marker && is_repository_top(sight.fd);
  const bool in_repository = top || inside_repository_;
  std::optional<std::string> dot_ignore;
  if (sight.has_dot_ignore) dot_ignore = read_rules_file_at(sight.fd, kDotIgnoreName);
  std::optional<std::string> gitignore;
  if (in_repository && sight.has_gitignore)
    gitignore = read_rules_file_at(sight.fd, kGitignoreName);
  // With nothing new the parent's object is shared, not copied; this needs the parent to be owned
  // by a shared_ptr.
  if (!top && !dot_ignore && !gitignore) return shared_from_this();

  // The copy keeps every kind of the parent's rules, so outer .ignore files stay in force below.
  auto child = std::make_shared<FolderRules>(*this);
  child->inside_repository_ = in_repository;
  add(child->kinds_[kDotIgnore], std::move(dot_ignore), anchor);
  if (top) {
    // A repository's rules start at its top: nothing of git's from further up counts.
    child->kinds_[kGitignore].clear();
    child->kinds_[kGitExclude].clear();
    child->kinds_[kGitGlobal].clear();
    if (const auto exclude = exclude_file_path(sight.fd, std::string(sight.path))) {
      add(child->kinds_[kGitExclude], read_rules_file(*exclude), anchor);
    }
    if (auto rules = global.rules_for(std::string(sight.path))) {
      Anchored entry = anchor;
      entry.rules = std::move(rules);
      child->kinds_[kGitGlobal].push_back(std::move(entry));
    }
  }
  add(child->kinds_[kGitignore], std::move(gitignore), anchor);
  return child;
}

std::shared_ptr<const FolderRules> FolderRules::above_vault(const std::string& canonical_vault,
                                                            GlobalExcludes& global) {
  std::shared_ptr<const FolderRules> rules = none();
  // A relative or empty path gets no rules from above.
  if (canonical_vault.empty() || canonical_vault.front() != '/') return rules;
  // Each folder from "/" down to the vault's parent, with the path from it to the vault.
  std::size_t end = 0;
  while (end < canonical_vault.size()) {
    const std::string folder = end == 0 ? "/" : canonical_vault.substr(0, end);
    const std::size_t rest_start = end == 0 ? 1 : end + 1;
    if (rest_start >= canonical_vault.size()) break;
    os::UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
      FolderSight sight;
      sight.fd = fd.get();
      sight.path = folder;
      Anchored anchor;
      // Rules of a folder above see vault paths behind this prefix: for vault "/a/v" and folder
      // "/a", "x" is matched as "v/x".
      anchor.prefix = canonical_vault.substr(rest_start) + "/";
      rules = rules->step(sight, anchor, global);
    }
    const auto next = canonical_vault.find('/', rest_start);
    end = next == std::string::npos ? canonical_vault.size() : next;
  }
  return rules;
}

std::shared_ptr<const FolderRules> FolderRules::enter(const FolderSight& sight,
                                                      GlobalExcludes& global) const {
  Anchored anchor;
  // Rules inside the vault see paths below their own folder: for folder "d/e" skip is 4, so
  // "d/e/f" is matched as "f".
  anchor.skip = sight.vault_relative.empty() ? 0 : sight.vault_relative.size() + 1;
  return step(sight, anchor, global);
}

bool FolderRules::has_rules() const {
  for (const auto& kind : kinds_) {
    if (!kind.empty()) return true;
  }
  return false;
}

RuleMatch FolderRules::decide(std::string_view vault_relative_path, bool is_folder) const {
  std::string joined;
  for (const auto& kind : kinds_) {
    for (auto it = kind.rbegin(); it != kind.rend(); ++it) {
      std::string_view path;
      if (it->prefix.empty()) {
        path = vault_relative_path.substr(std::min(it->skip, vault_relative_path.size()));
      } else {
        // joined is reused across entries; path views it only until the next entry overwrites it.
        joined = it->prefix;
        joined += vault_relative_path;
        path = joined;
      }
      const RuleMatch match = it->rules->match(path, is_folder);
      if (match.verdict != Verdict::none) return match;
    }
  }
  return {};
}

bool FolderRules::excludes(std::string_view vault_relative_path, bool is_folder) const {
  return decide(vault_relative_path, is_folder).verdict == Verdict::ignore;
}

}  // namespace orvane::vault::ignore
