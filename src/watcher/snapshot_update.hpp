// Keeping a vault's snapshot up to date batch by batch: only the parts a batch's notifications
// name are listed and digested again; the rest of the snapshot stands as it was.
//
// Design note: the result must be the snapshot a whole pass would take, so a part is looked at
// exactly as the whole pass looks at the vault (the same listing items below it, the same
// digests and carry-over) and the entries elsewhere are the ones the whole pass would keep
// anyway, since nothing there changed. A whole pass is still taken when that cannot be known:
// for the first batch and after a failed one, when notifications were lost (an error), when
// the vault folder itself is named or cannot be opened, and when something the ignore rules
// read outside the vault changed (no notification comes from there).
#pragma once

#include "common/result.hpp"
#include "vault/ignore/outside_rules_stamp.hpp"
#include "watcher/changed_parts.hpp"
#include "watcher/snapshot.hpp"

namespace orvane::watcher {

struct TrackedSnapshot {
  VaultSnapshot snapshot;
  // The snapshot is what the last pass saw of the whole vault, so the next batch may look
  // again at only what it names.
  bool complete = false;
  vault::ignore::OutsideRulesStamp outside;  // as stamped before the last pass
};

// The entries before and after one update at the places it looked at: the whole vault (then
// the entries after are the tracked snapshot itself) or the changed parts.
struct SnapshotUpdate {
  bool whole = false;
  VaultSnapshot before;
  VaultSnapshot after;  // the parts' new entries; empty for a whole pass
};

// What a batch's update would look at besides its parts: the stamp of the ignore rules
// outside the vault, taken now.
vault::ignore::OutsideRulesStamp stamp_outside_rules(const std::string& vault_path);

// A whole snapshot into tracked (the first one, or the one after a failure). Fails with the
// listing's text; tracked then keeps its snapshot and is no longer complete.
Result<void> take_tracked_snapshot(const std::string& vault_path, TrackedSnapshot& tracked,
                                   const SnapshotSources& sources = default_snapshot_sources(),
                                   SnapshotStats* stats = nullptr);

// Brings tracked up to date with what changed. Fails as take_tracked_snapshot does.
Result<SnapshotUpdate> update_snapshot(const std::string& vault_path, const ChangedParts& changed,
                                       TrackedSnapshot& tracked,
                                       const SnapshotSources& sources = default_snapshot_sources(),
                                       SnapshotStats* stats = nullptr);

}  // namespace orvane::watcher
