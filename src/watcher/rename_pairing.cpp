#include "watcher/rename_pairing.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace orvane::watcher {

namespace {

struct ContentKey {
  std::uint64_t size;
  Digest digest;
  bool operator==(const ContentKey&) const = default;
};

struct ContentKeyHash {
  std::size_t operator()(const ContentKey& key) const {
    std::size_t head = 0;
    std::memcpy(&head, key.digest.data(), sizeof head);
    return head ^ static_cast<std::size_t>(key.size);
  }
};

// The files of one content among the vanished and the appeared ones.
struct ContentGroup {
  std::size_t removed = 0;
  std::size_t added = 0;
  const std::string* removed_path = nullptr;
  const std::string* added_path = nullptr;
};

}  // namespace

std::optional<RenamePair> find_rename_pair(const VaultSnapshot& before, const std::string& removed,
                                           const VaultSnapshot& after, const std::string& added) {
  const auto old_entry = before.find(removed);
  const auto new_entry = after.find(added);
  if (old_entry == before.end() || new_entry == after.end()) return std::nullopt;
  if (old_entry->second.size == 0 || old_entry->second.size != new_entry->second.size) {
    return std::nullopt;
  }
  if (old_entry->second.digest != new_entry->second.digest) return std::nullopt;
  return RenamePair{removed, added};
}

SnapshotComparison compare_snapshots(const VaultSnapshot& before, const VaultSnapshot& after,
                                     const EventRenames& event_renames) {
  SnapshotComparison result;
  std::unordered_set<std::string> removed;
  std::unordered_set<std::string> added;
  for (const auto& [path, entry] : after) {
    if (before.count(path) == 0) added.insert(path);
  }
  // Equal sizes and nothing added mean the same keys: the usual batch, a file changed in place.
  if (!added.empty() || before.size() != after.size()) {
    for (const auto& [path, entry] : before) {
      if (after.count(path) == 0) removed.insert(path);
    }
  }
  result.appeared_or_vanished.insert(result.appeared_or_vanished.end(), removed.begin(),
                                     removed.end());
  result.appeared_or_vanished.insert(result.appeared_or_vanished.end(), added.begin(), added.end());

  for (const auto& [from, to] : event_renames) {
    if (removed.count(from) > 0 && added.count(to) > 0) {
      result.renames.push_back({from, to});
      removed.erase(from);
      added.erase(to);
    }
  }

  // Grouping by content finds the same pairs as testing every removed path against every added
  // one, in linear time: a pair is accepted exactly when its group holds one file of each side.
  std::unordered_map<ContentKey, ContentGroup, ContentKeyHash> groups;
  for (const auto& path : removed) {
    const auto& entry = before.at(path);
    if (entry.size == 0) continue;
    auto& group = groups[{entry.size, entry.digest}];
    ++group.removed;
    group.removed_path = &path;
  }
  for (const auto& path : added) {
    const auto& entry = after.at(path);
    if (entry.size == 0) continue;
    const auto group = groups.find({entry.size, entry.digest});
    if (group == groups.end()) continue;  // no vanished file had this content
    ++group->second.added;
    group->second.added_path = &path;
  }
  for (const auto& [key, group] : groups) {
    if (group.removed == 1 && group.added == 1) {
      result.renames.push_back({*group.removed_path, *group.added_path});
    }
  }

  std::sort(result.renames.begin(), result.renames.end(),
            [](const RenamePair& a, const RenamePair& b) { return a.from < b.from; });
  return result;
}

}  // namespace orvane::watcher
