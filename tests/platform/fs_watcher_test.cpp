// The inotify watcher on real temporary folders.
#include "platform/os/fs_watcher.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "platform/in_child.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using os::FsError;
using os::FsEvent;
using os::FsEventKind;
using os::FsNotification;

// Upper bound for each wait on the watcher. A wait that succeeds returns as soon as its
// notification arrives.
constexpr auto kTimeout = std::chrono::seconds(30);

// Everything a watcher reported, with a way to wait for what a test expects. The callback
// shares the record, so a notification still in flight when a test ends lands safely.
class Collected {
 public:
  // The lambda keeps its own copies of shared_ and alive_. The record therefore outlives this
  // object, and every copy of the callback the watcher holds counts as an owner of alive_. Each
  // notification waits while hold(true) is in force, is appended under the mutex, and changed is
  // signalled after the lock is released.
  os::FsCallback callback() {
    return [shared = shared_, alive = alive_](FsNotification notification) {
      {
        std::unique_lock lock(shared->mutex);
        shared->held.wait(lock, [&] { return !shared->holding; });
        shared->items.push_back(std::move(notification));
      }
      shared->changed.notify_all();
    };
  }

  bool wait_for(const std::function<bool(const FsNotification&)>& match) {
    std::unique_lock lock(shared_->mutex);
    // checked keeps its place across wakeups, so each predicate call looks only at items appended
    // since the last one. It starts at 0, so notifications that came before the call also count:
    // any earlier match ends the wait. Without a match it gives false after kTimeout.
    std::size_t checked = 0;  // each item is looked at once, however many arrive
    return shared_->changed.wait_for(lock, kTimeout, [&] {
      for (; checked < shared_->items.size(); ++checked) {
        if (match(shared_->items[checked])) return true;
      }
      return false;
    });
  }
  bool wait_for_event(FsEventKind kind, std::vector<std::string> paths) {
    // The match is exact: the kind and the whole path list in order, such as {old, new} for
    // renamed.
    const FsEvent wanted{kind, std::move(paths)};
    return wait_for([&](const FsNotification& n) { return n == FsNotification(wanted); });
  }
  bool any_path_contains(const std::string& text) {
    // Looks only at what has arrived and does not wait, so tests call it after awaiting a later
    // notification. Errors are skipped; only FsEvent paths are searched.
    std::lock_guard lock(shared_->mutex);
    for (const auto& item : shared_->items) {
      if (const auto* event = std::get_if<FsEvent>(&item)) {
        for (const auto& path : event->paths) {
          if (path.find(text) != std::string::npos) return true;
        }
      }
    }
    return false;
  }

  // While held, the callback blocks, so the kernel's queue fills up behind it.
  void hold(bool on) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->holding = on;
    }
    shared_->held.notify_all();
  }
  // True once the watcher has let go of every copy of the callback.
  bool released() const { return observer_.expired(); }
  // After this only the callback copies keep the int alive, so released() turns true once the
  // watcher has dropped every copy.
  void drop_own_reference() { alive_.reset(); }

 private:
  // changed wakes wait_for after each appended notification; held wakes a blocked callback when
  // hold(false) clears holding. The mutex guards both holding and items.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::condition_variable held;
    bool holding = false;
    std::vector<FsNotification> items;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  // The int's value is never read; only its owners count, and observer_ sees when they are gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::weak_ptr<int> observer_ = alive_;
};

std::unique_ptr<os::FsWatcher> watching(Collected& collected, const std::string& folder) {
  // Failures are recorded with ADD_FAILURE because ASSERT cannot be used in a function that
  // returns a value. The test goes on and fails later at its waits.
  auto watcher = os::create_fs_watcher(collected.callback());
  if (!watcher) ADD_FAILURE() << watcher.message();
  auto watched = (*watcher)->watch_recursive(folder);
  if (!watched) ADD_FAILURE() << watched.message();
  return std::move(*watcher);
}

void rename_or_fail(const std::string& from, const std::string& to) {
  // An ASSERT in a helper returns only from the helper, so the calling test carries on and then
  // fails at its next wait.
  ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0) << from << " -> " << to;
}

TEST(FsWatcher, ReportsCreateModifyAndDeleteWithAbsolutePaths) {
  testing::TempDir dir;
  Collected seen;
  auto watcher = watching(seen, dir.path());
  const std::string note = dir.at("a.md");
  // Opening with O_CREAT writes nothing, so the first wait is for created alone. The written byte
  // and the close then give modified, and unlink gives removed, each with the absolute path under
  // the temporary folder.
  const int fd = ::open(note.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::created, {note}));
  ASSERT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::modified, {note}));
  ASSERT_EQ(::unlink(note.c_str()), 0);
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::removed, {note}));
}

TEST(FsWatcher, PairsBothHalvesOfARenameInsideAndAcrossFolders) {
  testing::TempDir dir;
  dir.write("a.md", "a");
  dir.write("sub/keep.md", "k");
  Collected seen;
  auto watcher = watching(seen, dir.path());
  rename_or_fail(dir.at("a.md"), dir.at("b.md"));
  // Each rename comes as a single renamed event carrying the old path, then the new. This holds
  // for a rename within one folder and for one from the top folder into sub, where the two halves
  // happen in different watched folders.
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::renamed, {dir.at("a.md"), dir.at("b.md")}));
  rename_or_fail(dir.at("b.md"), dir.at("sub/c.md"));
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::renamed, {dir.at("b.md"), dir.at("sub/c.md")}));
}

TEST(FsWatcher, ARenamedFolderIsWatchedUnderItsNewName) {
  testing::TempDir dir;
  dir.write("A/deep/x.md", "x");
  Collected seen;
  auto watcher = watching(seen, dir.path());
  rename_or_fail(dir.at("A"), dir.at("B"));
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::renamed, {dir.at("A"), dir.at("B")}));
  // The file written deep in the renamed tree is reported under B, and nothing appears under the
  // old A path. So the watches below the moved folder follow its new name.
  dir.write("B/deep/y.md", "y");
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::created, {dir.at("B/deep/y.md")}));
  EXPECT_FALSE(seen.any_path_contains("/A/deep/y.md"));
}

TEST(FsWatcher, NewSubTreesAreWatchedAndWhatTheyAlreadyHoldIsReported) {
  testing::TempDir dir;
  Collected seen;
  auto watcher = watching(seen, dir.path());
  // Made in one go, so the deeper folders usually exist before the watcher sees the first.
  std::filesystem::create_directories(dir.at("n/d1/d2"));
  dir.write("n/d1/d2/x.md", "x");
  // Any event naming x.md counts, whatever its kind, since the file may be seen as created or
  // found among what the new folders already hold.
  EXPECT_TRUE(seen.wait_for([&](const FsNotification& n) {
    const auto* event = std::get_if<FsEvent>(&n);
    return event != nullptr && event->paths == std::vector<std::string>{dir.at("n/d1/d2/x.md")};
  }));
  dir.write("n/d1/d2/later.md", "later");
  // The later file in the deepest folder being reported shows that folder got a watch of its own.
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::created, {dir.at("n/d1/d2/later.md")}));
}

TEST(FsWatcher, AFolderMovedOutIsNoLongerWatched) {
  testing::TempDir dir;
  dir.write("vault/sub/x.md", "x");
  std::filesystem::create_directories(dir.at("outside"));
  const std::string vault = dir.at("vault");
  Collected seen;
  auto watcher = watching(seen, vault);
  rename_or_fail(vault + "/sub", dir.at("outside/sub"));
  // A folder moved out of the tree gives only the renamed_from half, with its old path.
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::renamed_from, {vault + "/sub"}));
  dir.write("outside/sub/gone.md", "not ours");
  // marker.md is awaited before the check below, so gone.md, written first, had its chance to be
  // reported.
  dir.write("vault/marker.md", "m");
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::created, {vault + "/marker.md"}));
  EXPECT_FALSE(seen.any_path_contains("gone.md"));
}

TEST(FsWatcher, AFolderMovedInIsWatchedAndItsContentsReported) {
  testing::TempDir dir;
  dir.write("outside/in/x.md", "x");
  std::filesystem::create_directories(dir.at("vault"));
  const std::string vault = dir.at("vault");
  Collected seen;
  auto watcher = watching(seen, vault);
  rename_or_fail(dir.at("outside/in"), vault + "/in");
  // A folder moved in gives the renamed_to half, then the files it already held as created events.
  // New files in it are reported afterwards.
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::renamed_to, {vault + "/in"}));
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::created, {vault + "/in/x.md"}));
  dir.write("vault/in/y.md", "y");
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::created, {vault + "/in/y.md"}));
}

bool is_error(const FsNotification& n, const char* text) {
  return n == FsNotification(FsError{text});
}

// The watched folder leaves its path and comes back in each of the ways a person does it; the
// watcher says both, and what is written inside afterwards is seen again.
TEST(FsWatcher, TheWatchedFolderIsWatchedAgainWhenItIsBackAtItsPath) {
  struct Case {
    const char* name;
    bool through_link;  // the path leads to the folder through a link beside it
    std::function<void(testing::TempDir&)> leave;
    std::function<void(testing::TempDir&)> come_back;
  };
  const Case cases[] = {
      {"moved away and back", false,
       [](testing::TempDir& d) { rename_or_fail(d.at("vault"), d.at("vault.off")); },
       [](testing::TempDir& d) { rename_or_fail(d.at("vault.off"), d.at("vault")); }},
      {"deleted and made again", false,
       [](testing::TempDir& d) { std::filesystem::remove_all(d.at("vault")); },
       [](testing::TempDir& d) { std::filesystem::create_directories(d.at("vault/sub")); }},
      // The folder's name differs from the watched path's, so only looking at the path finds it.
      {"watched through a link, moved away and back", true,
       [](testing::TempDir& d) { rename_or_fail(d.at("vault"), d.at("vault.off")); },
       [](testing::TempDir& d) { rename_or_fail(d.at("vault.off"), d.at("vault")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    dir.write("vault/sub/x.md", "x");
    std::string watched = dir.at("vault");
    // With through_link, the watcher is given the link's path. Every later expectation uses that
    // path, such as link/sub/after.md, rather than the vault's.
    if (c.through_link) {
      std::filesystem::create_directory_symlink(dir.at("vault"), dir.at("link"));
      watched = dir.at("link");
    }
    Collected seen;
    auto watcher = watching(seen, watched);
    c.leave(dir);
    // Leaving the path is reported as an error notification with kFolderLeftText, and coming back
    // with kFolderBackText. The file written afterwards must then be reported.
    EXPECT_TRUE(
        seen.wait_for([](const FsNotification& n) { return is_error(n, os::kFolderLeftText); }));
    c.come_back(dir);
    EXPECT_TRUE(
        seen.wait_for([](const FsNotification& n) { return is_error(n, os::kFolderBackText); }));
    // In every case the write goes under vault/sub. For the deletion case, come_back made sub
    // again, so this path exists.
    dir.write("vault/sub/after.md", "after");
    EXPECT_TRUE(seen.wait_for_event(FsEventKind::created, {watched + "/sub/after.md"}));
  }
}

TEST(FsWatcher, DiscardingTheWatcherLetsGoOfTheCallback) {
  testing::TempDir dir;
  Collected seen;
  auto watcher = watching(seen, dir.path());
  seen.drop_own_reference();
  // The watcher still holds its callback copies, so nothing is released yet.
  EXPECT_FALSE(seen.released());
  watcher.reset();
  // The release may come after reset returns, so this polls every 5 ms until it happens or
  // kTimeout passes.
  const auto until = std::chrono::steady_clock::now() + kTimeout;
  while (!seen.released() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(seen.released());
}

TEST(FsWatcher, AnUnstartedWatcherLetsGoOfTheCallbackAtOnce) {
  Collected seen;
  auto watcher = os::create_fs_watcher(seen.callback());
  ASSERT_TRUE(watcher) << watcher.message();
  // watch_recursive fails on the missing folder, so the watcher never starts. reset must then
  // release the callback before it returns, which is checked here without polling.
  EXPECT_FALSE((*watcher)->watch_recursive("/nonexistent-folder-for-watch-test"));
  seen.drop_own_reference();
  watcher->reset();
  EXPECT_TRUE(seen.released());
}

TEST(FsWatcher, TheWatchedFolderMustBeAFolder) {
  testing::TempDir dir;
  dir.write("file.md", "x");
  struct Case {
    std::string folder;
    const char* error;
  };
  const Case cases[] = {
      {dir.at("missing"), "No such file or directory (os error 2)"},
      {dir.at("file.md"), "Not a directory (os error 20)"},
  };
  // Each expected error is the system's text followed by "(os error N)" with the errno value.
  for (const auto& c : cases) {
    Collected seen;
    auto watcher = os::create_fs_watcher(seen.callback());
    ASSERT_TRUE(watcher);
    auto watched = (*watcher)->watch_recursive(c.folder);
    ASSERT_FALSE(watched) << c.folder;
    EXPECT_EQ(watched.message(), c.error);
  }
}

int read_number(const char* path) {
  std::ifstream in(path);
  // value stays -1 if the file cannot be opened and becomes 0 if its text is not a number. Both
  // are at most 0, which the overflow test takes as a reason to skip.
  int value = -1;
  in >> value;
  return value;
}

TEST(FsWatcher, AnOverflowedQueueIsAnErrorAndTheWatchesAreRebuilt) {
  const int queue_limit = read_number("/proc/sys/fs/inotify/max_queued_events");
  // An unreadable limit, or one above 200000, skips the test, since the test creates that many
  // files plus 6000. With a limit of 16384 that is 22384 files.
  if (queue_limit <= 0 || queue_limit > 200000) GTEST_SKIP() << "queue limit " << queue_limit;
  testing::TempDir dir;
  dir.write("sub/keep.md", "k");
  Collected seen;
  auto watcher = watching(seen, dir.path());
  // From here the callback blocks, so the first notification holds the watcher inside it while the
  // rest queue up.
  seen.hold(true);
  // The first notification blocks the watcher's thread; the rest pile up in the kernel, beyond
  // what one read buffer (at most 4096 events) and the queue can hold together.
  for (int i = 0; i < queue_limit + 6000; ++i) {
    const std::string name = dir.at("f" + std::to_string(i));
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // Releasing lets the watcher read again. It must report kQueueOverflowText, and the file written
  // in sub must then be reported, which shows the watch on sub was rebuilt.
  seen.hold(false);
  EXPECT_TRUE(seen.wait_for([](const FsNotification& n) {
    return n == FsNotification(FsError{os::kQueueOverflowText});
  }));
  dir.write("sub/after.md", "after");
  EXPECT_TRUE(seen.wait_for_event(FsEventKind::created, {dir.at("sub/after.md")}));
}

bool write_text(const std::string& path, const std::string& text) {
  // Returns false if the file could not be opened or written. The flush makes the write happen
  // now, so its failure is seen here.
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// Puts the child into a user namespace of its own with at most limit watches, so the limit
// is lowered without touching the machine's.
bool limit_watches(int limit) {
  // The ids are read before unshare because inside the new user namespace they are unmapped until
  // uid_map and gid_map are written. The maps make the caller's id root inside, which allows
  // writing that namespace's own inotify watch limit. "deny" must be written to setgroups before
  // an unprivileged process may write gid_map. Any failing step gives false, and callers then
  // skip.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  return unshare(CLONE_NEWUSER) == 0 && write_text("/proc/self/setgroups", "deny") &&
         write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
         write_text("/proc/sys/user/max_inotify_watches", std::to_string(limit));
}

TEST(FsWatcher, RunningOutOfWatchesFailsWithTheSystemText) {
  testing::TempDir dir;
  // Twelve subfolders and the folder itself need thirteen watches, well above the limit of 5. So
  // watch_recursive itself must fail, with the system's ENOSPC text.
  for (int i = 0; i < 12; ++i) dir.write("f" + std::to_string(i) + "/n.md", "n");
  // The lambda runs in a child, and its return value is the child's status, sent back with report.
  // kChildCannotRun becomes a skip; 0 means the watch attempt was made.
  auto child = testing::in_child([&](std::string& report) {
    if (!limit_watches(5)) return testing::kChildCannotRun;
    Collected seen;
    auto watcher = os::create_fs_watcher(seen.callback());
    if (!watcher) {
      report = "create: " + watcher.message();
      return 1;
    }
    auto watched = (*watcher)->watch_recursive(dir.path());
    report = watched ? "watched" : watched.message();
    return 0;
  });
  ASSERT_TRUE(child.ran);
  if (child.status == testing::kChildCannotRun) GTEST_SKIP() << "no user namespaces here";
  EXPECT_EQ(child.status, 0) << child.report;
  EXPECT_EQ(child.report, "No space left on device (os error 28)");
}

TEST(FsWatcher, RunningOutOfWatchesForANewFolderIsAnErrorNotification) {
  testing::TempDir dir;
  dir.write("sub/n.md", "n");
  auto child = testing::in_child([&](std::string& report) {
    // The folder and sub use two of the three watches, and the two new folders need two more, one
    // beyond the limit. The running watcher must report this as an error notification starting
    // with kSubfolderWatchLead rather than stop.
    if (!limit_watches(3)) return testing::kChildCannotRun;
    Collected seen;
    auto watcher = os::create_fs_watcher(seen.callback());
    if (!watcher || !(*watcher)->watch_recursive(dir.path())) return 1;  // two watches
    std::filesystem::create_directories(dir.at("third"));
    std::filesystem::create_directories(dir.at("fourth"));
    const std::string expected =
        std::string(os::kSubfolderWatchLead) + "No space left on device (os error 28)";
    report = seen.wait_for(
                 [&](const FsNotification& n) { return n == FsNotification(FsError{expected}); })
                 ? "reported"
                 : "silent";
    return 0;
  });
  ASSERT_TRUE(child.ran);
  if (child.status == testing::kChildCannotRun) GTEST_SKIP() << "no user namespaces here";
  EXPECT_EQ(child.status, 0) << child.report;
  EXPECT_EQ(child.report, "reported");
}

TEST(FsWatcher, AnUnreadableSubFolderIsSkippedNotFatal) {
  testing::TempDir dir;
  dir.write("vault/locked/secret.md", "s");
  // The modes let any user pass through the temporary folder and create files in vault, and let no
  // one list or enter locked.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.at("vault").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.at("vault/locked").c_str(), 0), 0);
  auto child = testing::in_child([&](std::string& report) {
    // setgid comes first because after setuid the child could no longer change its group. Either
    // call failing, as without privilege, skips the test.
    if (setgid(65534) != 0 || setuid(65534) != 0) return testing::kChildCannotRun;
    Collected seen;
    auto watcher = os::create_fs_watcher(seen.callback());
    if (!watcher) return 1;
    // locked cannot be read by this user, yet watch_recursive succeeds, and a file created beside
    // locked is still reported.
    auto watched = (*watcher)->watch_recursive(dir.at("vault"));
    if (!watched) {
      report = watched.message();
      return 1;
    }
    const std::string note = dir.at("vault/open.md");
    if (!write_text(note, "o")) return testing::kChildCannotRun;
    report = seen.wait_for_event(FsEventKind::created, {note}) ? "seen" : "not seen";
    return 0;
  });
  ASSERT_TRUE(child.ran);
  if (child.status == testing::kChildCannotRun) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(child.status, 0) << child.report;
  EXPECT_EQ(child.report, "seen");
}

TEST(FsWatcher, ALostWatchIsAnErrorAndTheWatchesAreRebuilt) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.at("mnt"));
  // Unmounting a file system inside the tree takes its watch away without deleting a folder.
  auto child = testing::in_child([&](std::string& report) {
    // The child gets its own mount namespace with / made recursively private there, so the tmpfs
    // mount and its unmount stay out of the parent's view. Any refusal, as without the needed
    // privilege, skips the test.
    if (unshare(CLONE_NEWNS) != 0) return testing::kChildCannotRun;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return testing::kChildCannotRun;
    if (mount("tmpfs", dir.at("mnt").c_str(), "tmpfs", 0, nullptr) != 0)
      return testing::kChildCannotRun;
    Collected seen;
    auto watcher = watching(seen, dir.path());
    // Unmounting takes away the watch on the tmpfs root. The watcher must report kWatchLostLead
    // followed by the mount point's path.
    if (umount(dir.at("mnt").c_str()) != 0) return testing::kChildCannotRun;
    const std::string lost = os::kWatchLostLead + dir.at("mnt");
    if (!seen.wait_for(
            [&](const FsNotification& n) { return n == FsNotification(FsError{lost}); })) {
      report = "no lost-watch error";
      return 1;
    }
    // After the unmount, mnt is the plain folder again. A file written there being reported shows
    // the watches were rebuilt.
    const std::string after = dir.at("mnt/after.md");
    if (!write_text(after, "a")) return 1;
    report = seen.wait_for_event(FsEventKind::created, {after}) ? "rebuilt" : "not rebuilt";
    return 0;
  });
  ASSERT_TRUE(child.ran);
  if (child.status == testing::kChildCannotRun) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(child.status, 0) << child.report;
  EXPECT_EQ(child.report, "rebuilt");
}

}  // namespace
}  // namespace orvane
