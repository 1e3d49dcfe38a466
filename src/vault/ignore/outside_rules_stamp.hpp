// What the listing's ignore rules read from outside the vault folder, stamped so a watcher
// can tell that they changed: no notification comes for files outside the watched tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vault/ignore/git_config.hpp"

namespace orvane::vault::ignore {

// One place as stat saw it (links followed): a failure's errno, or the file's identity,
// size and times. Equal stamps mean unchanged for any edit that goes through the file system's
// usual calls.
struct PlaceStamp {
  std::string path;
  int error = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const PlaceStamp&) const = default;
};

using OutsideRulesStamp = std::vector<PlaceStamp>;

// The vault folder's resolved path, the user's git config files and global excludes file, and
// each folder above the vault's ignore files, repository markers and exclude file.
OutsideRulesStamp stamp_rules_outside_vault(const std::string& vault, const GitUserFiles& user);

}  // namespace orvane::vault::ignore
