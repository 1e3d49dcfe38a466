// The files a snapshot covers: every listable regular file of the vault, and the places that
// could not be read.
//
// Design note: this is the watcher's own small walk, with the listing's name rules (no hidden
// names, no ".ntmp" files, no node_modules, no links) but without its ignore rules, so it
// flags nothing as ignored. The snapshot reads only the two fields it shares with the vault
// listing, so the listing can take its place unchanged.
#pragma once

#include <string>
#include <vector>

#include "common/result.hpp"

namespace orvane::watcher {

inline constexpr const char* kVaultNotFoundLead = "vault not found: ";
inline constexpr const char* kVaultNotDirectoryLead = "vault is not a directory: ";

struct ListedFile {
  std::string path;  // vault-relative, '/' separators
  bool ignored = false;
};

struct SnapshotListing {
  std::vector<ListedFile> files;
  // Vault-relative paths of folders and entries that failed to be read; "" is the vault itself.
  std::vector<std::string> unreadable;
};

// Fails only when the vault path names nothing ("vault not found: " + vault) or no folder
// ("vault is not a directory: " + vault), links followed for the vault path itself.
Result<SnapshotListing> list_snapshot_files(const std::string& vault);

}  // namespace orvane::watcher
