// Testing vault-relative paths against the .gitignore files of the vault folder and of the
// folders on each path, whether or not the vault lies in a repository. Paths need not exist.
// Narrower than the listing's `ignored` flag: no .ignore files, no exclude files, no hidden rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "platform/os/confined_root.hpp"
#include "vault/ignore/rule_set.hpp"

namespace orvane::vault {

inline constexpr const char* kIgnoreRulesUnavailableLead = "ignore rules unavailable: ";
inline constexpr const char* kIgnoreRulesFailedLead = "ignore rules failed: ";

// The .gitignore rules of the folders one caller passes through, each folder's file read at
// most once, beneath the root folder without following a link out of it. Made for one call (or one
// snapshot pass) and then dropped, so edits to the files take effect at the next one.
class IgnoreRulesCache {
 public:
  explicit IgnoreRulesCache(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }

  // The rules of the folder root/relative ("" for root itself), or the failure to load them.
  const std::variant<ignore::RuleSet, CommandError>& rules_of(const std::string& relative);

 private:
  std::string root_;
  std::optional<os::ConfinedRoot> confined_;  // root_, opened at the first folder asked for
  int root_error_ = 0;                        // why it could not be
  // Keyed by the folder's path relative to root: equal to hashing full paths, one root each.
  std::unordered_map<std::string, std::variant<ignore::RuleSet, CommandError>> by_folder_;
};

// Whether the path (checked by the lexical part of the path guard against the cache's root)
// is ignored: each leading part is matched as a folder and the whole path as a file against
// the rules of the folders above it, the deepest folder with a matching rule deciding; the
// first part that comes out ignored decides for everything below it.
Result<bool> is_path_ignored(IgnoreRulesCache& cache, std::string_view path);

// The paths that are ignored, in the order given (twice when given twice), tested against the
// vault folder's canonical path. The first path that cannot be tested fails the whole call.
Result<std::vector<std::string>> filter_ignored_paths(std::string_view vault,
                                                      const std::vector<std::string>& paths);

}  // namespace orvane::vault
