// Which parts of a vault one batch of notifications can have changed in its snapshot.
//
// Design note: a snapshot holds the files the listing shows, so a notified path matters only
// as far as the listing walk would reach it. A path through a name the walk leaves out (hidden,
// `node_modules`, a save's temporary file, a name that is not valid UTF-8 or holds '\') changes
// nothing below that name, except the names that carry ignore rules: a folder's `.gitignore` or
// `.ignore`, and its repository marker with the exclude file inside it, change what is ignored
// anywhere below that folder, so the whole folder is looked at again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/fs_watcher.hpp"

namespace orvane::watcher {

struct ChangedParts {
  // An error came (notifications may be lost), or the vault folder itself was named.
  bool whole = false;
  // Vault-relative paths, ascending, none inside another; each is looked at with all it holds.
  std::vector<std::string> parts;
};

ChangedParts changed_parts(const std::string& vault_path,
                           const std::vector<os::FsNotification>& batch);

// The part of the vault a vault-relative path (raw bytes, '/'-separated) can have changed:
// itself, the folder whose rules it holds, nothing (no value) or the whole vault ("").
std::optional<std::string> changed_part_of(std::string_view relative);

}  // namespace orvane::watcher
