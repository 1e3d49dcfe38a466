/*
 * Updates a tracked snapshot either by one whole pass or part by part. update_snapshot picks the
 * path: whole_update replaces the snapshot from a full listing, while the part path cuts each
 * changed part's entries out with entries_at, observes that part again and writes the results into
 * tracked only after every part succeeded. Both paths clear complete when a listing fails, which
 * forces the next batch to take a whole pass.
 */
#include "watcher/snapshot_update.hpp"

#include <string_view>

namespace orvane::watcher {

namespace {

// The '/' check keeps siblings with a longer name out: with part "notes", "notes/a.md" matches but
// "notes2.md" does not.
bool at_or_inside(std::string_view path, std::string_view part) {
  return path.starts_with(part) && (path.size() == part.size() || path[part.size()] == '/');
}

// The entries at part and below it. A part that is a file in the snapshot holds nothing
// below it, which spares the look through every entry for the usual batch, a saved note.
VaultSnapshot entries_at(const VaultSnapshot& snapshot, const std::string& part) {
  VaultSnapshot found;
  if (const auto file = snapshot.find(part); file != snapshot.end()) {
    found.insert(*file);
    return found;
  }
  for (const auto& entry : snapshot) {
    if (at_or_inside(entry.first, part)) found.insert(entry);
  }
  return found;
}

Result<SnapshotUpdate> whole_update(const std::string& vault_path, TrackedSnapshot& tracked,
                                    vault::ignore::OutsideRulesStamp stamp,
                                    const SnapshotSources& sources, SnapshotStats* stats) {
  // The old snapshot serves as previous, so a file whose size and time are unchanged keeps its
  // digest without being read.
  auto next = take_vault_snapshot(vault_path, tracked.snapshot, sources, stats);
  if (!next) {
    tracked.complete = false;
    return next.error();
  }
  SnapshotUpdate update;
  update.whole = true;
  // before takes the old snapshot and after stays empty; for a whole update the new entries are
  // tracked.snapshot itself.
  update.before = std::move(tracked.snapshot);
  tracked.snapshot = std::move(*next);
  tracked.complete = true;
  tracked.outside = std::move(stamp);
  return update;
}

}  // namespace

vault::ignore::OutsideRulesStamp stamp_outside_rules(const std::string& vault_path) {
  return vault::ignore::stamp_rules_outside_vault(vault_path,
                                                  vault::ignore::GitUserFiles::from_environment());
}

Result<void> take_tracked_snapshot(const std::string& vault_path, TrackedSnapshot& tracked,
                                   const SnapshotSources& sources, SnapshotStats* stats) {
  auto update = whole_update(vault_path, tracked, stamp_outside_rules(vault_path), sources, stats);
  if (!update) return update.error();
  return {};
}

Result<SnapshotUpdate> update_snapshot(const std::string& vault_path, const ChangedParts& changed,
                                       TrackedSnapshot& tracked, const SnapshotSources& sources,
                                       SnapshotStats* stats) {
  auto stamp = stamp_outside_rules(vault_path);
  // Any of these means the part path cannot reproduce what a whole pass would give, so it is not
  // tried at all.
  if (changed.whole || !tracked.complete || stamp != tracked.outside || !sources.list_part) {
    return whole_update(vault_path, tracked, std::move(stamp), sources, stats);
  }

  // Every part is read before the snapshot changes, so one that calls for a whole pass
  // leaves nothing half applied.
  SnapshotUpdate update;
  for (const auto& part : changed.parts) {
    VaultSnapshot before = entries_at(tracked.snapshot, part);
    auto after = take_part_snapshot(vault_path, part, before, sources, stats);
    if (!after) {
      tracked.complete = false;
      return after.error();
    }
    // The vault folder could not be opened; tracked is still untouched here, so the parts merged
    // so far are dropped with update.
    if (!*after) return whole_update(vault_path, tracked, std::move(stamp), sources, stats);
    // merge keeps the first entry when two overlapping parts both name a path.
    update.before.merge(before);
    update.after.merge(**after);
  }
  // Old entries go first, then the new ones are written, so a vanished file ends up removed and a
  // changed or new one set.
  for (const auto& entry : update.before) tracked.snapshot.erase(entry.first);
  for (const auto& entry : update.after)
    tracked.snapshot.insert_or_assign(entry.first, entry.second);
  return update;
}

}  // namespace orvane::watcher
