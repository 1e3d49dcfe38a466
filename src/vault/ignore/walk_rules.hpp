// The policy of the gitignore-aware walk: which ignore files are in force for the entries of
// one folder, and whether they exclude an entry.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/ignore/git_config.hpp"
#include "vault/ignore/rule_set.hpp"

namespace orvane::vault::ignore {

// The user's global excludes file, read at most once per walk for each place it resolves to.
// Shared by every folder of one walk, from any thread.
class GlobalExcludes {
 public:
  explicit GlobalExcludes(GitUserFiles user) : user_(std::move(user)) {}
  // The rules of the global excludes file as seen from a repository's top folder, or
  // nullptr when there is no such file.
  std::shared_ptr<const RuleSet> rules_for(const std::string& repository_top);

 private:
  GitUserFiles user_;
  std::mutex mutex_;
  bool located_ = false;
  std::optional<std::string> path_;  // as configured; relative to each repository's top
  std::map<std::string, std::shared_ptr<const RuleSet>> by_path_;
};

// What the walk knows of a folder it enters: the open folder, its path, and which of the
// names that matter its listing showed (all true when it was not listed, as above the vault).
struct FolderSight {
  int fd = -1;
  std::string_view path;            // on disk, for a ".git" file's relative names
  std::string_view vault_relative;  // "" for the vault folder; unused above it
  bool has_gitignore = true;
  bool has_dot_ignore = true;
  bool has_repository_marker = true;  // .git or .jj
};

// The rules in force for the entries of one folder. Immutable; a sub-folder without ignore
// files of its own shares its parent's.
//
// Kinds, strongest first: .ignore files, .gitignore files, the repository's info/exclude,
// the user's global excludes file. A match of a stronger kind decides over any match of a
// weaker one; within a kind the deepest folder with a matching rule decides, and within a
// file the last matching line. git's three kinds count only inside a repository and only up
// to its top folder; .ignore files count everywhere.
class FolderRules : public std::enable_shared_from_this<FolderRules> {
 public:
  // Rules from the folders above the vault folder: every folder from the file-system root down
  // to the parent of canonical_vault (the vault folder's resolved absolute path).
  static std::shared_ptr<const FolderRules> above_vault(const std::string& canonical_vault,
                                                        GlobalExcludes& global);
  // No rules at all: for a vault whose resolved path is unknown.
  static std::shared_ptr<const FolderRules> none();

  // The rules for the entries of a folder the walk enters, given this folder's rules as its
  // parent's. For folders inside the vault (sight.vault_relative set, or the vault itself).
  std::shared_ptr<const FolderRules> enter(const FolderSight& sight, GlobalExcludes& global) const;

  // Whether an entry is excluded; path is vault-relative ('/'-separated).
  bool excludes(std::string_view vault_relative_path, bool is_folder) const;
  RuleMatch decide(std::string_view vault_relative_path, bool is_folder) const;

  bool inside_repository() const { return inside_repository_; }
  bool has_rules() const;

 private:
  // One file's rules and the folder they are anchored at, which is either above the vault
  // (prefix: the path from that folder down to the vault folder, ending in '/') or inside it
  // (skip: the bytes of a vault-relative path that name that folder, its '/' included).
  struct Anchored {
    std::shared_ptr<const RuleSet> rules;
    std::string prefix;
    std::size_t skip = 0;
  };
  enum Kind { kDotIgnore, kGitignore, kGitExclude, kGitGlobal, kKinds };

  std::shared_ptr<const FolderRules> step(const FolderSight& sight, const Anchored& anchor,
                                          GlobalExcludes& global) const;
  static void add(std::vector<Anchored>& list, std::optional<std::string> text,
                  const Anchored& anchor);

  std::vector<Anchored> kinds_[kKinds];
  bool inside_repository_ = false;
};

}  // namespace orvane::vault::ignore
