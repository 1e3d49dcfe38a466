// Pairing vanished and appeared files into renames.
#include "watcher/rename_pairing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace orvane::watcher {
namespace {

// Every byte of the digest is set to content and the modified time is fixed at 1. Two entries thus
// match only when both size and content byte match, e.g. entry(5, 1) against entry(6, 1) differs
// by size alone.
SnapshotEntry entry(std::uint64_t size, std::uint8_t content) {
  SnapshotEntry made;
  made.size = size;
  made.modified = 1;
  made.digest.fill(content);
  return made;
}

// The result's order is not under test here, so both sides are sorted before comparing.
std::vector<std::string> sorted(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// edited.md exists in both snapshots, so a change of size and digest counts as in place and is not
// reported as appeared or vanished.
TEST(CompareSnapshots, ReportsVanishedAndAppearedButNotChangedInPlace) {
  const VaultSnapshot before{
      {"same.md", entry(3, 1)}, {"edited.md", entry(3, 2)}, {"gone.md", entry(4, 3)}};
  const VaultSnapshot after{
      {"same.md", entry(3, 1)}, {"edited.md", entry(9, 7)}, {"new.md", entry(5, 4)}};
  const auto result = compare_snapshots(before, after, {});
  EXPECT_EQ(sorted(result.appeared_or_vanished), (std::vector<std::string>{"gone.md", "new.md"}));
  EXPECT_TRUE(result.renames.empty());
}

struct PairCase {
  const char* name;
  VaultSnapshot before;
  VaultSnapshot after;
  EventRenames events;
  std::vector<RenamePair> renames;
};

// Event renames are applied first and remove their paths from content matching. Content then pairs
// only where one vanished and one appeared file share it; an event naming a non-snapshot file is
// dropped, after which content may still pair, as a.md with x.md.
TEST(CompareSnapshots, PairsEventRenamesFirstThenUniqueContent) {
  const PairCase cases[] = {
      {"one moved file", {{"a.md", entry(5, 1)}}, {{"b.md", entry(5, 1)}}, {}, {{"a.md", "b.md"}}},
      {"empty files never pair by content",
       {{"a.md", entry(0, 1)}},
       {{"b.md", entry(0, 1)}},
       {},
       {}},
      {"an event pairs even empty files",
       {{"a.md", entry(0, 1)}},
       {{"b.md", entry(0, 1)}},
       {{"a.md", "b.md"}},
       {{"a.md", "b.md"}}},
      {"different content", {{"a.md", entry(5, 1)}}, {{"b.md", entry(5, 2)}}, {}, {}},
      {"same digest, different size", {{"a.md", entry(5, 1)}}, {{"b.md", entry(6, 1)}}, {}, {}},
      {"two copies vanish, one appears",
       {{"a.md", entry(5, 1)}, {"b.md", entry(5, 1)}},
       {{"c.md", entry(5, 1)}},
       {},
       {}},
      {"one vanishes, two copies appear",
       {{"a.md", entry(5, 1)}},
       {{"b.md", entry(5, 1)}, {"c.md", entry(5, 1)}},
       {},
       {}},
      {"an event rename takes a copy out of the guessing",
       {{"a.md", entry(5, 1)}, {"b.md", entry(5, 1)}},
       {{"c.md", entry(5, 1)}, {"d.md", entry(5, 1)}},
       {{"a.md", "c.md"}},
       {{"a.md", "c.md"}, {"b.md", "d.md"}}},
      {"an event whose old path still exists is dropped",
       {{"a.md", entry(5, 1)}},
       {{"a.md", entry(5, 1)}, {"b.md", entry(5, 1)}},
       {{"a.md", "b.md"}},
       {}},
      {"an event whose new path is not a snapshot file is dropped",
       {{"a.md", entry(5, 1)}},
       {{"x.md", entry(5, 1)}},
       {{"a.md", "dir"}},
       {{"a.md", "x.md"}}},
      {"the first of two event renames with one old path wins",
       {{"a.md", entry(5, 1)}},
       {{"b.md", entry(5, 2)}, {"c.md", entry(5, 3)}},
       {{"a.md", "b.md"}, {"a.md", "c.md"}},
       {{"a.md", "b.md"}}},
      {"sorted by from",
       {{"z.md", entry(5, 1)}, {"m.md", entry(6, 2)}, {"a.md", entry(7, 3)}},
       {{"1.md", entry(5, 1)}, {"2.md", entry(6, 2)}, {"3.md", entry(7, 3)}},
       {},
       {{"a.md", "3.md"}, {"m.md", "2.md"}, {"z.md", "1.md"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compare_snapshots(c.before, c.after, c.events).renames, c.renames);
  }
}

// The rule as stated pair by pair: every candidate found first, then those accepted that
// share neither side with another candidate.
std::vector<RenamePair> pair_by_brute_force(const VaultSnapshot& before,
                                            const VaultSnapshot& after) {
  // A path is removed when it is only in before and added when it is only in after; paths present
  // in both never take part.
  std::vector<std::string> removed;
  std::vector<std::string> added;
  for (const auto& [path, e] : before) {
    if (after.count(path) == 0) removed.push_back(path);
  }
  for (const auto& [path, e] : after) {
    if (before.count(path) == 0) added.push_back(path);
  }
  // Every removed/added combination that find_rename_pair accepts becomes a candidate, including
  // empty files if it accepts those.
  std::vector<RenamePair> candidates;
  for (const auto& r : removed) {
    for (const auto& a : added) {
      if (auto pair = find_rename_pair(before, r, after, a)) candidates.push_back(*pair);
    }
  }
  // A candidate is accepted only when it is the sole candidate using its from or its to path; the
  // count includes the candidate itself, so 1 means no rival.
  std::vector<RenamePair> accepted;
  for (const auto& c : candidates) {
    const auto shares =
        std::count_if(candidates.begin(), candidates.end(),
                      [&](const RenamePair& o) { return o.from == c.from || o.to == c.to; });
    if (shares == 1) accepted.push_back(c);
  }
  // The result is sorted by from to match the order compare_snapshots returns.
  std::sort(accepted.begin(), accepted.end(),
            [](const RenamePair& a, const RenamePair& b) { return a.from < b.from; });
  return accepted;
}

// The seed is random each run but printed on failure, so a failing round can be reproduced by
// fixing it.
TEST(CompareSnapshots, GroupingAgreesWithTestingEveryPair) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 300; ++round) {
    VaultSnapshot before;
    VaultSnapshot after;
    // Each round gets 1 to 12 files. Names are drawn from only 16, so a later file may overwrite
    // an earlier one in the same snapshot.
    const int files = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < files; ++i) {
      // Few sizes and contents, so copies and collisions are common.
      const auto made = entry(random() % 3, static_cast<std::uint8_t>(random() % 3));
      const std::string name = std::to_string(random() % 16) + ".md";
      // Roughly a third of the files go only to before, a third only to after, and a third to
      // both, where they stay out of the pairing.
      switch (random() % 3) {
        case 0:
          before[name] = made;
          break;
        case 1:
          after[name] = made;
          break;
        default:
          before[name] = made;
          after[name] = made;
          break;
      }
    }
    EXPECT_EQ(compare_snapshots(before, after, {}).renames, pair_by_brute_force(before, after));
  }
}

}  // namespace
}  // namespace orvane::watcher
