/*
 * Turns one batch of watcher notifications into a VaultChangedEvent. scan_batch filters the event
 * paths into vault-relative names and collects the renames the events named. Each process_batch
 * form then refreshes the snapshot and merges what the snapshot comparison finds into that set of
 * names. The first form takes a whole new snapshot and replaces current only when that succeeds.
 * The second updates a TrackedSnapshot over just the parts changed_parts picks out. Both forms
 * skip the snapshot entirely when the scan found no path and no error came.
 */
#include "watcher/change_batch.hpp"

#include "watcher/event_path.hpp"

namespace orvane::watcher {

BatchScan scan_batch(const std::string& vault_path, const std::vector<os::FsNotification>& batch) {
  BatchScan scan;
  for (const auto& notification : batch) {
    // A notification that is not an FsEvent is the watcher's error, after which events may have
    // been lost, so the batch forces a snapshot even when no path passes the filter.
    const auto* event = std::get_if<os::FsEvent>(&notification);
    if (event == nullptr) {
      scan.rescan = true;
      continue;
    }
    // Only a rename naming exactly two paths gives a from/to hint, kept only when both ends pass
    // the filter; its paths still join changed below either way.
    if (event->kind == os::FsEventKind::renamed && event->paths.size() == 2) {
      auto from = watch_event_relative_path(vault_path, event->paths[0]);
      auto to = watch_event_relative_path(vault_path, event->paths[1]);
      if (from && to) scan.event_renames.emplace_back(std::move(*from), std::move(*to));
    }
    for (const auto& path : event->paths) {
      if (auto relative = watch_event_relative_path(vault_path, path)) {
        scan.changed.insert(std::move(*relative));
      }
    }
  }
  return scan;
}

std::optional<VaultChangedEvent> process_batch(const std::string& vault_path,
                                               const std::string& vault,
                                               const std::vector<os::FsNotification>& batch,
                                               VaultSnapshot& current,
                                               const SnapshotSources& sources,
                                               SnapshotStats* stats) {
  BatchScan scan = scan_batch(vault_path, batch);
  if (!scan.rescan && scan.changed.empty()) return std::nullopt;

  VaultChangedEvent event{vault, {}, {}};
  auto next = take_vault_snapshot(vault_path, current, sources, stats);
  if (next) {
    auto comparison = compare_snapshots(current, *next, scan.event_renames);
    // Files the comparison finds appeared or vanished join those the events named; the set drops
    // duplicates and keeps the paths ascending for the event.
    for (auto& path : comparison.appeared_or_vanished) scan.changed.insert(std::move(path));
    event.renames = std::move(comparison.renames);
    // Replaced only after the comparison, which reads both snapshots; when the snapshot fails,
    // current stays and the event carries just the named paths with no renames.
    current = std::move(*next);
  }
  event.paths.assign(scan.changed.begin(), scan.changed.end());
  return event;
}

std::optional<VaultChangedEvent> process_batch(const std::string& vault_path,
                                               const std::string& vault,
                                               const std::vector<os::FsNotification>& batch,
                                               TrackedSnapshot& tracked,
                                               const SnapshotSources& sources,
                                               SnapshotStats* stats) {
  BatchScan scan = scan_batch(vault_path, batch);
  if (!scan.rescan && scan.changed.empty()) return std::nullopt;

  VaultChangedEvent event{vault, {}, {}};
  // The parts come from the raw batch rather than from scan.changed, because they follow the
  // listing walk's rules, such as mapping a folder's .gitignore to that folder.
  auto update =
      update_snapshot(vault_path, changed_parts(vault_path, batch), tracked, sources, stats);
  if (update) {
    // Outside the parts looked at, before and after hold the same entries, which the
    // comparison would neither report nor pair.
    const VaultSnapshot& after = update->whole ? tracked.snapshot : update->after;
    auto comparison = compare_snapshots(update->before, after, scan.event_renames);
    for (auto& path : comparison.appeared_or_vanished) scan.changed.insert(std::move(path));
    event.renames = std::move(comparison.renames);
  }
  event.paths.assign(scan.changed.begin(), scan.changed.end());
  return event;
}

}  // namespace orvane::watcher
