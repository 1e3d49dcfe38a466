// One batch of notifications against real folders: which paths and renames its event carries.
#include "watcher/change_batch.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace orvane::watcher {
namespace {

using os::FsEvent;
using os::FsEventKind;
using os::FsNotification;

// Each test writes files into the temporary folder and calls settle() for the baseline snapshot.
// It then changes the disk, passes process() a batch of hand-built notifications, and checks the
// event that comes back together with the snapshot left in current.
class ChangeBatch : public ::testing::Test {
 protected:
  // The snapshot the change thread would hold before the batch.
  void settle() {
    // The baseline is taken with an empty previous snapshot. The ASSERT only returns from this
    // helper, so a failed listing shows as a test failure with the listing's message.
    auto taken = take_vault_snapshot(dir.path(), {});
    ASSERT_TRUE(taken) << taken.message();
    current = std::move(*taken);
  }
  // Paths are given relative to the temporary folder and made absolute with dir.at, as the watcher
  // would deliver them; tests that need a path outside the vault build an FsEvent directly
  // instead.
  FsNotification event(FsEventKind kind, std::vector<std::string> relative) {
    for (auto& path : relative) path = dir.at(path);
    return FsEvent{kind, std::move(relative)};
  }
  // The default listing source is wrapped so that each call bumps listings, letting tests tell
  // whether the batch cost a new snapshot; process_batch replaces current when its new snapshot
  // succeeds.
  std::optional<VaultChangedEvent> process(const std::vector<FsNotification>& batch) {
    SnapshotSources sources = default_snapshot_sources();
    // The original list function is copied out and captured by value, so the wrapper calls it
    // rather than itself.
    auto list = sources.list;
    sources.list = [this, list](const std::string& vault) {
      ++listings;
      return list(vault);
    };
    return process_batch(dir.path(), "V", batch, current, sources);
  }
  // The destination's parent folders are created first, since std::rename fails when they are
  // missing, as with "new/..." targets.
  void move(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(dir.at(to)).parent_path());
    ASSERT_EQ(std::rename(dir.at(from).c_str(), dir.at(to).c_str()), 0);
  }

  testing::TempDir dir;
  VaultSnapshot current;
  int listings = 0;
};

using Paths = std::vector<std::string>;
using Renames = std::vector<RenamePair>;

// The rename arrives as separate renamed_from and renamed_to events, which are no event rename;
// the pair comes from a.md's unique non-empty content reappearing at b.md.
TEST_F(ChangeBatch, ARenameReportedAsTwoEventsIsPairedByContent) {
  dir.write("a.md", "content");
  settle();
  move("a.md", "b.md");
  auto sent = process(
      {event(FsEventKind::renamed_from, {"a.md"}), event(FsEventKind::renamed_to, {"b.md"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, (VaultChangedEvent{"V", Paths{"a.md", "b.md"}, Renames{{"a.md", "b.md"}}}));
  EXPECT_EQ(current.count("b.md"), 1u) << "the new snapshot becomes the current one";
}

TEST_F(ChangeBatch, AnEmptyFileRenamedIsPairedOnlyByAnEventNamingBothPaths) {
  dir.write("a.md", "");
  dir.write("c.md", "");
  settle();
  move("a.md", "b.md");
  move("c.md", "d.md");
  auto sent =
      process({event(FsEventKind::renamed_from, {"a.md"}), event(FsEventKind::renamed_to, {"b.md"}),
               event(FsEventKind::renamed, {"c.md", "d.md"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paths, (Paths{"a.md", "b.md", "c.md", "d.md"}));
  EXPECT_EQ(sent->renames, (Renames{{"c.md", "d.md"}}));
}

// The created folder "new" is reported among the paths, sorted before its file. The pairing comes
// from the content match between the removed and created files.
TEST_F(ChangeBatch, DeleteThenCreateOfTheSameContentIsARename) {
  dir.write("old/plan.md", "the plan");
  settle();
  std::filesystem::remove(dir.at("old/plan.md"));
  dir.write("new/plan.md", "the plan");
  auto sent =
      process({event(FsEventKind::removed, {"old/plan.md"}), event(FsEventKind::created, {"new"}),
               event(FsEventKind::created, {"new/plan.md"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paths, (Paths{"new", "new/plan.md", "old/plan.md"}));
  EXPECT_EQ(sent->renames, (Renames{{"old/plan.md", "new/plan.md"}}));
}

// Two vanished copies and one appeared copy make the match ambiguous, so no rename is reported
// even though one of them must be the source.
TEST_F(ChangeBatch, CopiesOfOneContentAreNeverPairedByGuess) {
  dir.write("a.md", "same");
  dir.write("b.md", "same");
  settle();
  std::filesystem::remove(dir.at("a.md"));
  std::filesystem::remove(dir.at("b.md"));
  dir.write("c.md", "same");
  auto sent = process({event(FsEventKind::removed, {"a.md"}), event(FsEventKind::removed, {"b.md"}),
                       event(FsEventKind::created, {"c.md"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paths, (Paths{"a.md", "b.md", "c.md"}));
  EXPECT_TRUE(sent->renames.empty());
}

// Every .ntmp path is dropped by the filter, and n.md existed before and after, so the event names
// n.md alone and carries no rename.
TEST_F(ChangeBatch, ASaveThroughATemporaryFileReportsTheNoteAlone) {
  dir.write("n.md", "old");
  settle();
  dir.write("n.md.ntmp", "new text");
  move("n.md.ntmp", "n.md");
  auto sent = process({event(FsEventKind::created, {"n.md.ntmp"}),
                       event(FsEventKind::modified, {"n.md.ntmp"}),
                       event(FsEventKind::renamed, {"n.md.ntmp", "n.md"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, (VaultChangedEvent{"V", Paths{"n.md"}, Renames{}}));
}

// Every path here is dropped before any snapshot: one is inside .orvane4, one ends in .ntmp, and
// one lies outside the vault. The batch sends nothing and lists nothing.
TEST_F(ChangeBatch, ChangesOnlyInsideThePagesFolderCostNoSnapshot) {
  dir.write(".orvane4/root.json", "{}");
  settle();
  auto sent = process({event(FsEventKind::modified, {".orvane4/root.json"}),
                       event(FsEventKind::created, {"x.md.ntmp"}),
                       FsEvent{FsEventKind::created, {"/elsewhere/a.md"}}});
  EXPECT_FALSE(sent);
  EXPECT_EQ(listings, 0);
}

// One event names the two folders. Paths take the folders and every file on both sides, but only
// x.md pairs by content: empty.md has no event of its own, and the event's A and B are not
// snapshot files.
TEST_F(ChangeBatch, AFolderRenamePairsTheFilesInside) {
  dir.write("A/x.md", "note x");
  dir.write("A/empty.md", "");
  settle();
  move("A", "B");
  auto sent = process({event(FsEventKind::renamed, {"A", "B"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paths, (Paths{"A", "A/empty.md", "A/x.md", "B", "B/empty.md", "B/x.md"}));
  EXPECT_EQ(sent->renames, (Renames{{"A/x.md", "B/x.md"}}));
}

// .git and node_modules are never in a snapshot, so their event paths are still reported, but the
// event rename between two .git paths is dropped for naming no snapshot file.
TEST_F(ChangeBatch, PathsOutsideSnapshotsComeIntoPathsButNeverIntoRenames) {
  settle();
  dir.write(".git/index", "i");
  dir.write("node_modules/m.js", "m");
  move(".git/index", ".git/index2");
  auto sent = process({event(FsEventKind::renamed, {".git/index", ".git/index2"}),
                       event(FsEventKind::created, {"node_modules/m.js"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paths, (Paths{".git/index", ".git/index2", "node_modules/m.js"}));
  EXPECT_TRUE(sent->renames.empty());
}

// An error notification makes the batch list the vault once even with no paths named; with nothing
// changed the event has empty paths and renames.
TEST_F(ChangeBatch, AnErrorForcesARescanEvenWithNothingChanged) {
  dir.write("a.md", "a");
  settle();
  auto sent = process({FsNotification(os::FsError{"lost"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, (VaultChangedEvent{"V", Paths{}, Renames{}}));
  EXPECT_EQ(listings, 1);
}

// The rescan after an error finds unseen.md by comparing the new snapshot with current, though no
// event named it.
TEST_F(ChangeBatch, AnErrorFindsWhatNoEventNamed) {
  dir.write("a.md", "a");
  settle();
  dir.write("unseen.md", "u");
  auto sent = process({FsNotification(os::FsError{"overflow"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paths, (Paths{"unseen.md"}));
}

// Removing the whole folder makes the new snapshot fail, so the event carries only the batch's own
// paths, sorted with the vault folder "" first, and current stays as it was.
TEST_F(ChangeBatch, AFailedSnapshotKeepsTheCurrentOneAndReportsOnlyEventPaths) {
  dir.write("a.md", "a");
  settle();
  const VaultSnapshot before = current;
  std::filesystem::remove_all(dir.path());
  auto sent = process({event(FsEventKind::removed, {"a.md"}), event(FsEventKind::removed, {""})});
  std::filesystem::create_directories(dir.path());  // for the fixture's clean-up
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, (VaultChangedEvent{"V", Paths{"", "a.md"}, Renames{}}));
  EXPECT_EQ(current, before);
}

// With current empty, every file in the new snapshot counts as appeared, and nothing vanished to
// be paired.
TEST_F(ChangeBatch, AfterAFailedFirstSnapshotTheNextReportsEveryFile) {
  dir.write("a.md", "a");
  dir.write("sub/b.md", "b");
  // current stays empty, as after a failed first snapshot
  auto sent = process({event(FsEventKind::modified, {"a.md"})});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paths, (Paths{"a.md", "sub/b.md"}));
  EXPECT_TRUE(sent->renames.empty());
}

// The outside side of the rename is filtered away, leaving a rename with one path, which is no
// pair; only a.md is reported.
TEST_F(ChangeBatch, AnEventRenameWithOneSideOutsideTheVaultKeepsOnlyTheInsidePath) {
  dir.write("a.md", "a");
  settle();
  std::filesystem::remove(dir.at("a.md"));
  auto sent = process({FsEvent{FsEventKind::renamed, {dir.at("a.md"), "/elsewhere/a.md"}}});
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, (VaultChangedEvent{"V", Paths{"a.md"}, Renames{}}));
}

// Three paths, one path, or a kind other than renamed do not make an event rename, but every path
// still enters changed relative to "/v"; no error means no rescan.
TEST(ScanBatch, OnlyARenameWithExactlyTwoPathsCountsAsAnEventRename) {
  const std::vector<FsNotification> batch{
      FsEvent{FsEventKind::renamed, {"/v/a", "/v/b", "/v/c"}},
      FsEvent{FsEventKind::renamed, {"/v/d"}},
      FsEvent{FsEventKind::renamed, {"/v/e", "/v/f"}},
      FsEvent{FsEventKind::other, {"/v/g", "/v/h"}},
  };
  const auto scan = scan_batch("/v", batch);
  EXPECT_EQ(scan.event_renames, (EventRenames{{"e", "f"}}));
  EXPECT_EQ(scan.changed, (std::set<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
  EXPECT_FALSE(scan.rescan);
}

}  // namespace
}  // namespace orvane::watcher
