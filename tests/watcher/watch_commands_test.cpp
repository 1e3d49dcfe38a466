// vault_watch_start and vault_watch_stop through the dispatcher, watching real folders.
#include "lib/commands/watch_commands.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"
#include "watcher/start_watcher.hpp"
#include "watcher/watch_fixture.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::changed_events;
using testing::error_of;
using testing::eventually;
using testing::open_inotify_instances;
using testing::text_of;

// Serializes an object whose only key is vault, the argument both commands take.
std::string vault_args(const std::string& vault) {
  return boost::json::serialize(boost::json::object{{"vault", vault}});
}

// Returns the reply text; the tests take "null" as a successful start.
std::string start(fake::FakeApp& app, const std::string& vault,
                  const std::string& window = "main") {
  return text_of(call(app, "vault_watch_start", vault_args(vault), window).reply);
}

std::string stop(fake::FakeApp& app, const std::string& vault) {
  return text_of(call(app, "vault_watch_stop", vault_args(vault)).reply);
}

// The registry's count for that exact path string: how many starts are not yet stopped.
std::size_t count_of(fake::FakeApp& app, const std::string& vault) {
  return app.state<watcher::WatcherRegistry>()->count(vault);
}

// A watched vault whose change thread has taken its first snapshot: an event for a file
// written after the start can only be sent after that snapshot.
class WatchedVault : public ::testing::Test {
 protected:
  // Sleeping past one batch keeps the warmup's events out of the first step's count.
  void SetUp() override {
    std::filesystem::create_directories(vault);
    ASSERT_EQ(start(app, vault), "null");
    dir.write("vault/warmup.md", "w");
    ASSERT_TRUE(testing::wait_for_path(app, "warmup.md"));
    std::this_thread::sleep_for(testing::kPastOneBatch);
  }
  // Stops as many times as the vault was started, then checks that the watcher instances and
  // change threads are back to the baseline.
  void TearDown() override {
    while (count_of(app, vault) > 0) stop(app, vault);
    EXPECT_TRUE(baseline.settled());
  }

  // Runs a step and waits until its events name every expected path and rename; answers the
  // paths and renames of every event the step caused.
  struct Seen {
    std::set<std::string> paths;
    std::set<std::pair<std::string, std::string>> renames;
  };
  // Counts events from the size before the action; polls until they include every expected path
  // and rename, then waits one more batch and collects again, so callers can compare the whole
  // result exactly and see any extra path.
  Seen step(const std::function<void()>& action, const std::set<std::string>& paths,
            const std::set<std::pair<std::string, std::string>>& renames = {}) {
    const std::size_t first = app.events().size();
    action();
    Seen seen;
    const bool complete = eventually([&] {
      // Reset on every poll, since changed_events returns all events since first, not only new
      // ones.
      seen = {};
      for (const auto& event : changed_events(app, first)) {
        seen.paths.insert(event.paths.begin(), event.paths.end());
        seen.renames.insert(event.renames.begin(), event.renames.end());
      }
      // std::includes needs sorted ranges, which the sets give.
      return std::includes(seen.paths.begin(), seen.paths.end(), paths.begin(), paths.end()) &&
             std::includes(seen.renames.begin(), seen.renames.end(), renames.begin(),
                           renames.end());
    });
    EXPECT_TRUE(complete);
    // Let any batch the step still caused end before the next step starts counting.
    std::this_thread::sleep_for(testing::kPastOneBatch);
    seen = {};
    for (const auto& event : changed_events(app, first)) {
      EXPECT_EQ(event.vault, vault);
      seen.paths.insert(event.paths.begin(), event.paths.end());
      seen.renames.insert(event.renames.begin(), event.renames.end());
    }
    return seen;
  }

  void move(const std::string& from, const std::string& to) {
    ASSERT_EQ(std::rename(dir.at(from).c_str(), dir.at(to).c_str()), 0) << from << " -> " << to;
  }

  // Declared first because vault is built from it.
  testing::TempDir dir;
  fake::FakeApp& app = testing::lasting_app();
  std::string vault = dir.at("vault");
  testing::WatchBaseline baseline;
};

using PathSet = std::set<std::string>;
using RenameSet = std::set<std::pair<std::string, std::string>>;

TEST_F(WatchedVault, ReportsOutsideChangesWithRenamesPaired) {
  auto seen = step([&] { dir.write("vault/new.md", "new"); }, {"new.md"});
  EXPECT_EQ(seen.paths, PathSet{"new.md"});

  seen = step([&] { dir.write("vault/new.md", "new and longer"); }, {"new.md"});
  EXPECT_EQ(seen.paths, PathSet{"new.md"});

  seen = step([&] { std::filesystem::remove(dir.at("vault/new.md")); }, {"new.md"});
  EXPECT_EQ(seen.paths, PathSet{"new.md"});
  EXPECT_TRUE(seen.renames.empty());

  dir.write("vault/a.md", "note a");
  dir.write("vault/sub/keep.md", "k");
  // An empty action just waits for the writes above to be reported, so the next step counts only
  // the rename.
  step([] {}, {"a.md"});
  seen = step([&] { move("vault/a.md", "vault/b.md"); }, {"a.md", "b.md"}, {{"a.md", "b.md"}});
  EXPECT_EQ(seen.paths, (PathSet{"a.md", "b.md"}));
  EXPECT_EQ(seen.renames, (RenameSet{{"a.md", "b.md"}}));

  seen = step([&] { move("vault/b.md", "vault/sub/c.md"); }, {"b.md", "sub/c.md"},
              {{"b.md", "sub/c.md"}});
  EXPECT_EQ(seen.paths, (PathSet{"b.md", "sub/c.md"}));
  EXPECT_EQ(seen.renames, (RenameSet{{"b.md", "sub/c.md"}}));
}

TEST_F(WatchedVault, AFolderRenamePairsTheNotesInside) {
  dir.write("vault/A/x.md", "note x");
  step([] {}, {"A/x.md"});
  auto seen = step([&] { move("vault/A", "vault/B"); }, {"A", "B", "A/x.md", "B/x.md"},
                   {{"A/x.md", "B/x.md"}});
  // Paths name the folders and the notes on both sides, while renames pair only the notes.
  EXPECT_EQ(seen.paths, (PathSet{"A", "A/x.md", "B", "B/x.md"}));
  EXPECT_EQ(seen.renames, (RenameSet{{"A/x.md", "B/x.md"}}));
  // The renamed folder is watched under its new name.
  seen = step([&] { dir.write("vault/B/y.md", "y"); }, {"B/y.md"});
  EXPECT_EQ(seen.paths, PathSet{"B/y.md"});
}

TEST_F(WatchedVault, ARenameOutOfTheVaultIsARemoval) {
  dir.write("vault/leaving.md", "bye");
  dir.write("vault/folder/inside.md", "in");
  std::filesystem::create_directories(dir.at("outside"));
  step([] {}, {"leaving.md", "folder/inside.md"});
  auto seen = step([&] { move("vault/leaving.md", "outside/leaving.md"); }, {"leaving.md"});
  EXPECT_EQ(seen.paths, PathSet{"leaving.md"});
  EXPECT_TRUE(seen.renames.empty());

  // A folder moved out is reported as the removal of the folder and the notes inside it, with no
  // rename.
  seen = step([&] { move("vault/folder", "outside/folder"); }, {"folder", "folder/inside.md"});
  EXPECT_EQ(seen.paths, (PathSet{"folder", "folder/inside.md"}));
  EXPECT_TRUE(seen.renames.empty());
  // Writes in the moved folder are no concern of this vault any more.
  seen = step(
      [&] {
        dir.write("outside/folder/later.md", "later");
        std::this_thread::sleep_for(testing::kPastOneBatch);
        // The marker is written a batch later; once it is reported, a report for the outside write
        // would already have come.
        dir.write("vault/marker.md", "m");
      },
      {"marker.md"});
  EXPECT_EQ(seen.paths, PathSet{"marker.md"});
}

TEST_F(WatchedVault, AVaultMovedAwayAndBackIsWatchedAgain) {
  const std::size_t first = app.events().size();
  move("vault", "vault.off");
  dir.write("vault.off/made-while-away.md", "away");
  move("vault.off", "vault");
  // The look at the whole vault on its return finds what changed while it was away.
  ASSERT_TRUE(testing::wait_for_path(app, "made-while-away.md", first));
  const std::size_t back = app.events().size();
  dir.write("vault/sub/after.md", "after");
  EXPECT_TRUE(testing::wait_for_path(app, "sub/after.md", back));
}

TEST_F(WatchedVault, WritesToThePagesFolderAndSaveTemporariesSendNothing) {
  auto seen = step(
      [&] {
        // Writes under .orvane4 and a temporary created and removed again must send nothing; the
        // marker shows the batches after them did arrive.
        dir.write("vault/.orvane4/root.json", R"({"rootId":"r"})");
        dir.write("vault/.orvane4/ink/page.json", "[]");
        dir.write("vault/draft.md.ntmp", "half");
        std::filesystem::remove(dir.at("vault/draft.md.ntmp"));
        std::this_thread::sleep_for(testing::kPastOneBatch);
        dir.write("vault/marker.md", "m");
      },
      {"marker.md"});
  EXPECT_EQ(seen.paths, PathSet{"marker.md"});
}

TEST_F(WatchedVault, ASaveThroughVaultWriteReportsTheNoteAlone) {
  dir.write("vault/n.md", "first");
  step([] {}, {"n.md"});
  auto seen = step(
      [&] {
        const boost::json::object args{{"vault", vault}, {"path", "n.md"}, {"markdown", "second"}};
        // rfind at position 0 tests for an "error:" prefix, so the save must succeed.
        EXPECT_NE(text_of(call(app, "vault_write", boost::json::serialize(args)).reply)
                      .rfind("error:", 0),
                  0u);
      },
      {"n.md"});
  EXPECT_EQ(seen.paths, PathSet{"n.md"});
  EXPECT_TRUE(seen.renames.empty());
}

TEST_F(WatchedVault, ABurstOfCreatesArrivesAsFewBatchesNamingEveryFile) {
  constexpr int kFiles = 5000;
  std::filesystem::create_directories(dir.at("vault/burst"));
  step([] {}, {"burst"});
  const std::size_t first = app.events().size();
  PathSet expected;
  for (int i = 0; i < kFiles; ++i) {
    const std::string relative = "burst/f" + std::to_string(i) + ".md";
    expected.insert(relative);
    // Empty files: one notification each.
    const int fd =
        ::open(dir.at("vault/" + relative).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // Each batch of the burst is looked up in a snapshot of up to 5000 files: seconds of work
  // under the sanitizers, and beside one busy process per core it took past the 30 s every
  // other wait here has (20-31 s when it passed). A safety net for this case alone, not a
  // measure.
  constexpr auto kBurstTimeout = std::chrono::minutes(3);
  ASSERT_TRUE(eventually(
      [&] {
        const auto reported = testing::reported_paths(app, first);
        return std::includes(reported.begin(), reported.end(), expected.begin(), expected.end());
      },
      kBurstTimeout));
  std::this_thread::sleep_for(testing::kPastOneBatch);
  const auto events = changed_events(app, first);
  // Fewer than 500 events for 5000 files: the creates must be gathered into batches.
  EXPECT_LT(events.size(), static_cast<std::size_t>(kFiles / 10));
  std::map<std::string, int> times;
  for (const auto& event : events) {
    for (const auto& path : event.paths) ++times[path];
  }
  // As many distinct paths as files written means no other path was reported.
  EXPECT_EQ(times.size(), expected.size());
  for (const auto& [path, count] : times) {
    // Once from its own batch; a second time only when the snapshot of the batch before,
    // taken while the burst went on, already found it.
    EXPECT_LE(count, 2) << path;
  }
}

TEST_F(WatchedVault, TwoWindowsShareOneWatcherAndTheLastStopEndsIt) {
  ASSERT_EQ(start(app, vault, "main-1"), "null");
  // The count rises to 2 while the inotify count stays one above the baseline, which includes the
  // fixture's own start.
  EXPECT_EQ(count_of(app, vault), 2u);
  EXPECT_EQ(open_inotify_instances(), baseline.inotify + 1) << "the second start adds no watcher";

  EXPECT_EQ(stop(app, vault), "null");
  EXPECT_EQ(count_of(app, vault), 1u);
  auto seen = step([&] { dir.write("vault/still.md", "s"); }, {"still.md"});
  EXPECT_EQ(seen.paths, PathSet{"still.md"});

  EXPECT_EQ(stop(app, vault), "null");
  EXPECT_EQ(count_of(app, vault), 0u);
  EXPECT_TRUE(baseline.settled());
  const std::size_t first = app.events().size();
  dir.write("vault/unwatched.md", "u");
  std::this_thread::sleep_for(2 * testing::kPastOneBatch);
  // With the last stop no event follows the write.
  EXPECT_TRUE(changed_events(app, first).empty());
  EXPECT_EQ(stop(app, vault), "null") << "a stop too many changes nothing";
}

TEST_F(WatchedVault, AStartOfAWatchedVaultAnswersAtOnceEvenWhenTheFolderIsGone) {
  std::filesystem::remove_all(vault);
  // A start of a vault already watched answers null even though its folder no longer exists, and
  // the count becomes 2, which TearDown then stops twice.
  EXPECT_EQ(start(app, vault), "null");
  EXPECT_EQ(count_of(app, vault), 2u);
}

TEST(WatchCommands, StartsRacingForOneVaultLeaveOneWatcherCountingBoth) {
  testing::TempDir dir;
  fake::FakeApp& app = testing::lasting_app();
  const testing::WatchBaseline baseline;
  for (int round = 0; round < 5; ++round) {
    const std::string vault = dir.at("v" + std::to_string(round));
    std::filesystem::create_directories(vault);
    std::string first;
    std::string second;
    // Two windows start the same vault at once, each on its own thread.
    std::thread a([&] { first = start(app, vault, "main"); });
    std::thread b([&] { second = start(app, vault, "main-1"); });
    a.join();
    b.join();
    EXPECT_EQ(first, "null");
    EXPECT_EQ(second, "null");
    EXPECT_EQ(count_of(app, vault), 2u);
    // Right after the race two watchers may exist for a moment, so the check polls until one
    // instance and one change thread remain.
    EXPECT_TRUE(eventually([&] {
      return open_inotify_instances() == baseline.inotify + 1 &&
             watcher::running_change_threads() == baseline.threads + 1;
    })) << "a watcher made redundant by the other start must stop, and its change thread end";
    stop(app, vault);
    stop(app, vault);
    EXPECT_TRUE(baseline.settled());
  }
}

TEST(WatchCommands, AWatcherThatLostTheRaceIsDiscardedAndSendsNothing) {
  testing::TempDir dir;
  fake::FakeApp& app = testing::lasting_app();
  const testing::WatchBaseline baseline;
  const std::string vault = dir.path();
  auto winner = watcher::start_vault_watcher(&app, vault);
  auto loser = watcher::start_vault_watcher(&app, vault);
  ASSERT_TRUE(winner && loser);
  auto& registry = *app.state<watcher::WatcherRegistry>();
  // Both watchers are added directly; the registry keeps one and counts two entries.
  registry.add_entry(vault, std::move(*winner));
  registry.add_entry(vault, std::move(*loser));
  EXPECT_EQ(registry.count(vault), 2u);
  EXPECT_TRUE(eventually([&] {
    return open_inotify_instances() == baseline.inotify + 1 &&
           watcher::running_change_threads() == baseline.threads + 1;
  }));

  dir.write("one.md", "1");
  ASSERT_TRUE(testing::wait_for_path(app, "one.md"));
  std::this_thread::sleep_for(2 * testing::kPastOneBatch);
  int naming = 0;
  for (const auto& event : changed_events(app))
    naming += std::count(event.paths.begin(), event.paths.end(), "one.md");
  // A second running change thread would report one.md a second time.
  EXPECT_EQ(naming, 1) << "only one change thread may still be running";
  registry.release(vault);
  registry.release(vault);
  EXPECT_TRUE(baseline.settled());
}

TEST(WatchCommands, TwoSpellingsOfOneFolderAreTwoWatchers) {
  testing::TempDir dir;
  fake::FakeApp& app = testing::lasting_app();
  const testing::WatchBaseline baseline;
  const std::string plain = dir.path();
  // A trailing slash is a different registry key, so the same folder gets two watchers, each event
  // carrying the spelling it was started with.
  const std::string slashed = dir.path() + "/";
  ASSERT_EQ(start(app, plain), "null");
  ASSERT_EQ(start(app, slashed), "null");
  EXPECT_EQ(count_of(app, plain), 1u);
  EXPECT_EQ(count_of(app, slashed), 1u);
  EXPECT_EQ(open_inotify_instances(), baseline.inotify + 2);
  dir.write("shared.md", "s");
  ASSERT_TRUE(eventually([&] {
    std::set<std::string> vaults;
    for (const auto& event : changed_events(app)) {
      if (std::count(event.paths.begin(), event.paths.end(), "shared.md") > 0)
        vaults.insert(event.vault);
    }
    return vaults == std::set<std::string>{plain, slashed};
  }));
  stop(app, plain);
  stop(app, slashed);
  EXPECT_TRUE(baseline.settled());
}

TEST(WatchCommands, AStartOnSomethingThatIsNotAFolderLeavesNothingBehind) {
  testing::TempDir dir;
  dir.write("file.md", "x");
  ASSERT_EQ(symlink(dir.at("file.md").c_str(), dir.at("link-to-file").c_str()), 0);
  fake::FakeApp& app = testing::lasting_app();
  const testing::WatchBaseline baseline;
  for (const std::string& vault :
       {dir.at("file.md"), dir.at("missing"), dir.at("link-to-file"), std::string()}) {
    SCOPED_TRACE(vault);
    EXPECT_EQ(error_of(call(app, "vault_watch_start", vault_args(vault)).reply),
              "folder unavailable");
    EXPECT_EQ(count_of(app, vault), 0u);
  }
  EXPECT_EQ(open_inotify_instances(), baseline.inotify);
  EXPECT_EQ(watcher::running_change_threads(), baseline.threads);
}

TEST(WatchCommands, AFolderLinkIsWatchedThroughTheLink) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.at("real"));
  ASSERT_EQ(symlink(dir.at("real").c_str(), dir.at("link").c_str()), 0);
  fake::FakeApp& app = testing::lasting_app();
  const testing::WatchBaseline baseline;
  const std::string vault = dir.at("link");
  ASSERT_EQ(start(app, vault), "null");
  dir.write("real/through.md", "t");
  EXPECT_TRUE(testing::wait_for_path(app, "through.md"));
  // The event names the link path as given, not the folder it points to.
  EXPECT_EQ(changed_events(app).front().vault, vault);
  stop(app, vault);
  EXPECT_TRUE(baseline.settled());
}

TEST(WatchCommands, ArgumentsAreCheckedBeforeAnyWork) {
  fake::FakeApp& app = testing::lasting_app();
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "command {name} missing required key vault"},
      {R"({"vault":1})", "invalid type: integer `1`, expected a string"},
      {R"({"vault":null})", "invalid type: null, expected a string"},
  };
  for (const char* name : {"vault_watch_start", "vault_watch_stop"}) {
    for (const auto& [json, reason] : cases) {
      std::string expected = reason;
      // Six is the length of "{name}", which is replaced by the command's name.
      if (auto at = expected.find("{name}"); at != std::string::npos) expected.replace(at, 6, name);
      EXPECT_EQ(error_of(call(app, name, json).reply),
                std::string("invalid args `vault` for command `") + name + "`: " + expected);
    }
  }
}

TEST(WatchCommands, AStopOfAVaultNeverStartedAnswersNull) {
  fake::FakeApp& app = testing::lasting_app();
  // A stop with no matching start changes nothing and still answers null.
  EXPECT_EQ(stop(app, "/never/started"), "null");
  EXPECT_EQ(count_of(app, "/never/started"), 0u);
}

TEST(WatchCommands, WithoutARegistryTheCommandsSaySo) {
  // The registry is left out so both commands report that it is missing.
  fake::FakeApp app;  // set up without one
  EXPECT_EQ(error_of(call(app, "vault_watch_start", vault_args("/v")).reply),
            commands::kNoWatcherRegistryText);
  EXPECT_EQ(error_of(call(app, "vault_watch_stop", vault_args("/v")).reply),
            commands::kNoWatcherRegistryText);
}

}  // namespace
}  // namespace orvane
