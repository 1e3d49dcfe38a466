// One gathered batch of notifications turned into the event the pages receive, if any.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/fs_watcher.hpp"
#include "watcher/rename_pairing.hpp"
#include "watcher/snapshot.hpp"
#include "watcher/snapshot_update.hpp"
#include "watcher/vault_changed_event.hpp"

namespace orvane::watcher {

struct BatchScan {
  std::set<std::string> changed;  // vault-relative paths that passed the filter
  EventRenames event_renames;     // renames named with both paths, both passing the filter
  bool rescan = false;            // the watcher reported an error
};

// Filters the notifications of one batch, in arrival order.
BatchScan scan_batch(const std::string& vault_path, const std::vector<os::FsNotification>& batch);

// The event for one batch, or nothing when no path passed the filter and no error came (then
// no snapshot is taken). A successful snapshot replaces current and adds the files that
// appeared or vanished, with renames paired; a failed one keeps current and reports only what
// the events named.
std::optional<VaultChangedEvent> process_batch(const std::string& vault_path,
                                               const std::string& vault,
                                               const std::vector<os::FsNotification>& batch,
                                               VaultSnapshot& current,
                                               const SnapshotSources& sources,
                                               SnapshotStats* stats = nullptr);

// The same event, with the snapshot brought up to date by looking again at only the parts
// the batch names (a whole pass when that cannot tell what changed): the change thread's form.
std::optional<VaultChangedEvent> process_batch(const std::string& vault_path,
                                               const std::string& vault,
                                               const std::vector<os::FsNotification>& batch,
                                               TrackedSnapshot& tracked,
                                               const SnapshotSources& sources,
                                               SnapshotStats* stats = nullptr);

}  // namespace orvane::watcher
