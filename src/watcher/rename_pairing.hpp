// Telling renames apart from a delete and a create: first the renames the watcher reported
// with both names, then files whose content moved to exactly one new place.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "watcher/snapshot.hpp"

namespace orvane::watcher {

struct RenamePair {
  std::string from;
  std::string to;
  bool operator==(const RenamePair&) const = default;
};

// (old, new) vault-relative paths of renames reported with both names, in batch order.
using EventRenames = std::vector<std::pair<std::string, std::string>>;

// The content test of one candidate: the removed file's entry in before and the added file's
// entry in after have the same non-zero size and the same digest.
std::optional<RenamePair> find_rename_pair(const VaultSnapshot& before, const std::string& removed,
                                           const VaultSnapshot& after, const std::string& added);

struct SnapshotComparison {
  std::vector<std::string> appeared_or_vanished;  // keys of exactly one of the two snapshots
  std::vector<RenamePair> renames;                // sorted by from
};

// An event rename counts when its old path vanished and its new one appeared. Of the rest,
// a vanished and an appeared file pair by content only when each is the other's sole match,
// so copies of one content are never paired by guess.
SnapshotComparison compare_snapshots(const VaultSnapshot& before, const VaultSnapshot& after,
                                     const EventRenames& event_renames);

}  // namespace orvane::watcher
