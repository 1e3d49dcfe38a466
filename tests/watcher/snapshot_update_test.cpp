// The snapshot kept up to date part by part must be the one a whole pass takes, and every
// event the same: random sequences of creates, writes, renames, folder moves in and out,
// deletes and ignore-rule edits, each batch named as a watcher names it (or more sparingly).
#include "watcher/snapshot_update.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "support/temp_dir.hpp"
#include "watcher/change_batch.hpp"

namespace orvane::watcher {
namespace {

namespace fs = std::filesystem;
using os::FsError;
using os::FsEvent;
using os::FsEventKind;
using os::FsNotification;

// Collects the keys of a snapshot and sorts them, so two snapshots compare as ordered lists
// whatever order the snapshot type iterates in, and a failing EXPECT_EQ prints both key lists side
// by side.
std::vector<std::string> keys_of(const VaultSnapshot& snapshot) {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : snapshot) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Two change threads' states side by side: one takes a whole snapshot for every batch (the
// reference), the other looks again at only what the batch names.
class BothWays {
 public:
  // Takes the reference snapshot with a whole pass and the tracked one with take_tracked_snapshot
  // from the same folder state, so the two start equal before any batch is checked.
  explicit BothWays(std::string vault) : vault_(std::move(vault)) {
    auto first = take_vault_snapshot(vault_, {});
    EXPECT_TRUE(first) << first.message();
    if (first) whole_ = std::move(*first);
    EXPECT_TRUE(take_tracked_snapshot(vault_, tracked_));
    sources_ = default_snapshot_sources();
    // The original listing is copied into the lambda by value; capturing sources_.list itself
    // would make the wrapper call itself once it is assigned below.
    auto list = sources_.list;
    // The wrapper captures this, so a BothWays must stay where it was built: a copy would still
    // count its listings on the original.
    sources_.list = [this, list](const std::string& vault) {
      ++whole_listings;
      return list(vault);
    };
  }

  // Feeds one batch to both sides: the reference gets fresh default sources each time, so only the
  // incremental side's whole listings reach whole_listings. Both must agree on whether an event
  // comes out, on the event itself, and on the resulting snapshot.
  void check(const std::vector<FsNotification>& batch, const std::string& what) {
    SCOPED_TRACE(what);
    const auto reference = process_batch(vault_, "V", batch, whole_, default_snapshot_sources());
    const auto incremental = process_batch(vault_, "V", batch, tracked_, sources_);
    // A failed pass on one side must fail on the other too; the event comparison below only runs
    // when both produced one.
    ASSERT_EQ(reference.has_value(), incremental.has_value());
    if (reference) {
      EXPECT_EQ(*incremental, *reference);
    }
    // The keys are compared first so a mismatch shows which paths differ; the full comparison
    // after it only reports that some entry differs.
    EXPECT_EQ(keys_of(tracked_.snapshot), keys_of(whole_));
    EXPECT_TRUE(tracked_.snapshot == whole_) << "entries differ";
  }

  const VaultSnapshot& snapshot() const { return tracked_.snapshot; }
  // Counts whole listings on the incremental side alone; the tests read it to see whether a batch
  // forced a whole pass.
  int whole_listings = 0;

 private:
  std::string vault_;
  VaultSnapshot whole_;
  // Updated in place by process_batch on each check, never rebuilt from scratch after
  // construction.
  TrackedSnapshot tracked_;
  SnapshotSources sources_;
};

// Random operations on a vault, each answering the notifications a watcher gives for it at
// the least: the paths the operation itself names, never what lies inside a folder it moves.
class RandomVault {
 public:
  // The seed fixes the whole sequence of operations, so a failing seed can be replayed exactly.
  RandomVault(std::string vault, std::string outside, unsigned seed)
      : vault_(std::move(vault)), outside_(std::move(outside)), random_(seed) {}

  std::string describe_last() const { return last_; }

  std::vector<FsNotification> step() {
    // Thirteen outcomes weight the operations: writes take 3 of 13, renames 2, case 11 splits
    // between a repository marker and a link, and 12 touches a file.
    switch (pick(13)) {
      case 0:
      case 1:
      case 2:
        return write_file();
      case 3:
        return remove_file();
      case 4:
      case 5:
        return rename_file();
      case 6:
        return move_folder();
      case 7:
        return move_folder_out();
      case 8:
        return move_folder_in();
      case 9:
        return remove_folder();
      case 10:
        return write_rules();
      case 11:
        return pick(2) == 0 ? toggle_repository() : make_link();
      default:
        return touch_file();
    }
  }

 private:
  // Uniform over 0 to n-1; every caller passes n of at least 1, since lists are checked for
  // emptiness before an index is drawn.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  template <typename T, std::size_t N>
  const T& one_of(const T (&items)[N]) {
    return items[pick(N)];
  }

  // The empty folder is the vault root; the list mixes nested, spaced, hidden and dotted names so
  // operations land in many places.
  std::string folder() {
    static const char* const kFolders[] = {"",    "a",   "a/b",          "c",    "a/b/d",
                                           "d e", "c/a", "node_modules", ".hid", "n.ntmp"};
    return one_of(kFolders);
  }
  std::string file_name() {
    static const char* const kNames[] = {"n1.md",      "n2.md",   "x.txt", "n3.md",
                                         "n1.md.ntmp", ".dot.md", "y.md"};
    return one_of(kNames);
  }
  std::string content() {
    // "same" appears twice so rewriting a file with unchanged text is more likely.
    static const char* const kTexts[] = {"", "same", "same", "other", "a longer note\n"};
    std::string text = one_of(kTexts);
    // One write in three appends a random number, which makes most such contents new.
    if (pick(3) == 0) text += std::to_string(random_());
    return text;
  }
  // An empty folder means the vault root, so no leading slash: join("", "n1.md") is "n1.md",
  // join("a/b", "n1.md") is "a/b/n1.md".
  static std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
  }
  // Turns a vault-relative path into a full one; the empty path is the vault itself.
  std::string at(const std::string& relative) const {
    return relative.empty() ? vault_ : vault_ + "/" + relative;
  }

  // Existing entries of one kind below the vault (hidden ones included).
  std::vector<std::string> existing(bool folders) const {
    // Links are never counted as folders, so a link to a folder lands in the file list and can be
    // touched, removed or renamed like a file.
    std::vector<std::string> found;
    std::error_code error;
    // The error_code overloads report a vanished entry instead of throwing; on any error the walk
    // stops and returns what it found so far.
    for (auto it = fs::recursive_directory_iterator(vault_, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      const bool is_folder = it->is_directory() && !it->is_symlink();
      if (is_folder != folders) continue;
      found.push_back(it->path().lexically_relative(vault_).string());
    }
    // Sorted so an index drawn by pick picks the same entry for the same seed and contents,
    // whatever order the directory is read in.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Creates the folders on the way to relative; the notifications name the topmost new one.
  bool make_parents(const std::string& relative, std::vector<FsNotification>& events) {
    // Walks the parent's components: existing folders are skipped, anything else in the way (a
    // file, or a link even to a folder, since symlink_status does not follow it) makes the
    // operation give up with false. At the first missing component the whole rest is made at once
    // and only that component is named: for "a/b/d/n1.md" with "a" present, it creates a/b/d and
    // names vault/a/b.
    const fs::path parent = fs::path(relative).parent_path();
    fs::path walked;
    for (const auto& name : parent) {
      walked /= name;
      const std::string path = at(walked.string());
      if (fs::is_directory(fs::symlink_status(path))) continue;
      if (fs::exists(fs::symlink_status(path))) return false;
      fs::create_directories(at(parent.string()));
      events.push_back(FsEvent{FsEventKind::created, {path}});
      return true;
    }
    return true;
  }

  std::vector<FsNotification> write_file() {
    const std::string relative = join(folder(), file_name());
    last_ = "write " + relative;
    std::vector<FsNotification> events;
    // Writing through a link changes its target, which a watcher names instead.
    if (!make_parents(relative, events) || fs::is_directory(at(relative)) ||
        fs::is_symlink(at(relative))) {
      return events;
    }
    // A new file gets only a modified notification here, never a separate create.
    std::ofstream(at(relative), std::ios::binary | std::ios::trunc) << content();
    events.push_back(FsEvent{FsEventKind::modified, {at(relative)}});
    return events;
  }

  std::vector<FsNotification> touch_file() {
    const auto files = existing(false);
    if (files.empty()) return write_file();
    const std::string relative = files[pick(files.size())];
    last_ = "touch " + relative;
    ::utimensat(AT_FDCWD, at(relative).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    return {FsEvent{FsEventKind::modified, {at(relative)}}};
  }

  std::vector<FsNotification> remove_file() {
    const auto files = existing(false);
    if (files.empty()) return write_file();
    const std::string relative = files[pick(files.size())];
    last_ = "remove " + relative;
    // fs::remove deletes a link itself, never its target.
    fs::remove(at(relative));
    return {FsEvent{FsEventKind::removed, {at(relative)}}};
  }

  std::vector<FsNotification> rename_file() {
    const auto files = existing(false);
    if (files.empty()) return write_file();
    const std::string from = files[pick(files.size())];
    const std::string to = join(folder(), file_name());
    last_ = "rename " + from + " -> " + to;
    std::vector<FsNotification> events;
    // A rename onto an existing file replaces it; onto a folder it is skipped.
    if (!make_parents(to, events) || fs::is_directory(at(to))) return events;
    fs::rename(at(from), at(to));
    events.push_back(FsEvent{FsEventKind::renamed, {at(from), at(to)}});
    return events;
  }

  std::vector<FsNotification> move_folder() {
    const auto folders = existing(true);
    if (folders.empty()) return write_file();
    const std::string from = folders[pick(folders.size())];
    const std::string to = join(folder(), "moved" + std::to_string(pick(3)));
    last_ = "move folder " + from + " -> " + to;
    // A folder cannot move onto itself or into its own subtree: from "a" to "a/moved1" starts with
    // "a/" and is skipped, before any parent folders are made.
    if (to == from || to.starts_with(from + "/") || fs::exists(fs::symlink_status(at(to)))) {
      return {};
    }
    std::vector<FsNotification> events;
    if (!make_parents(to, events)) return events;
    fs::rename(at(from), at(to));
    events.push_back(FsEvent{FsEventKind::renamed, {at(from), at(to)}});
    return events;
  }

  std::vector<FsNotification> move_folder_out() {
    const auto folders = existing(true);
    if (folders.empty()) return write_file();
    const std::string from = folders[pick(folders.size())];
    last_ = "move out " + from;
    // The counter gives each folder moved out a fresh name, so moves outside never collide.
    const std::string to = outside_ + "/out" + std::to_string(moved_out_++);
    fs::rename(at(from), to);
    // Only the source is named, since the destination lies outside the watched tree.
    return {FsEvent{FsEventKind::renamed_from, {at(from)}}};
  }

  std::vector<FsNotification> move_folder_in() {
    // The staged folder is built even when the move is then skipped; the counter still advances,
    // so names stay unique.
    const std::string staged = outside_ + "/in" + std::to_string(moved_in_++);
    fs::create_directories(staged + "/inner");
    std::ofstream(staged + "/n1.md") << content();
    std::ofstream(staged + "/inner/n2.md") << content();
    // Half of the folders carry rules that ignore their own inner folder.
    if (pick(2) == 0) std::ofstream(staged + "/.gitignore") << "inner/\n";
    const std::string to = join(folder(), "came" + std::to_string(pick(3)));
    last_ = "move in " + to;
    std::vector<FsNotification> events;
    if (!make_parents(to, events) || fs::exists(fs::symlink_status(at(to)))) return events;
    fs::rename(staged, at(to));
    // Only the folder's new name is given; the notes it brings in are named by nothing.
    events.push_back(FsEvent{FsEventKind::renamed_to, {at(to)}});
    return events;
  }

  std::vector<FsNotification> remove_folder() {
    const auto folders = existing(true);
    if (folders.empty()) return write_file();
    const std::string relative = folders[pick(folders.size())];
    last_ = "remove folder " + relative;
    // Everything below goes with it, yet the single notification names the top folder alone.
    fs::remove_all(at(relative));
    return {FsEvent{FsEventKind::removed, {at(relative)}}};
  }

  std::vector<FsNotification> write_rules() {
    static const char* const kRules[] = {"*.txt\n", "b/\n",      "n1.md\n", "*.md\n!n2.md\n",
                                         "",        "moved*/\n", "/x.txt\n"};
    const std::string name = pick(2) == 0 ? ".gitignore" : ".ignore";
    const std::string relative = join(folder(), name);
    last_ = "rules " + relative;
    std::vector<FsNotification> events;
    if (!make_parents(relative, events) || fs::is_directory(at(relative))) return events;
    std::ofstream(at(relative), std::ios::trunc) << one_of(kRules);
    events.push_back(FsEvent{FsEventKind::modified, {at(relative)}});
    return events;
  }

  // A link to a file or a folder of the vault, which the listing neither lists nor enters.
  std::vector<FsNotification> make_link() {
    const auto folders = existing(true);
    const auto files = existing(false);
    // With no files the folders are always used; if the chosen list is empty the step falls back
    // to a write.
    const auto& targets = pick(2) == 0 || files.empty() ? folders : files;
    if (targets.empty()) return write_file();
    const std::string target = targets[pick(targets.size())];
    const std::string relative = join(folder(), "link" + std::to_string(pick(3)));
    last_ = "link " + relative + " -> " + target;
    std::vector<FsNotification> events;
    if (!make_parents(relative, events) || fs::exists(fs::symlink_status(at(relative)))) {
      return events;
    }
    // The link holds the target's full path.
    fs::create_symlink(at(target), at(relative));
    events.push_back(FsEvent{FsEventKind::created, {at(relative)}});
    return events;
  }

  std::vector<FsNotification> toggle_repository() {
    const std::string marker = join(folder(), ".git");
    last_ = "toggle repository " + marker;
    std::vector<FsNotification> events;
    if (!make_parents(marker, events)) return events;
    // Anything present at the marker is removed, otherwise a repository is made with an
    // info/exclude that half the time lists y.md.
    if (fs::exists(fs::symlink_status(at(marker)))) {
      fs::remove_all(at(marker));
    } else {
      fs::create_directories(at(marker) + "/info");
      std::ofstream(at(marker) + "/info/exclude") << (pick(2) == 0 ? "y.md\n" : "");
    }
    // Both directions are reported by the same single created notification naming the marker.
    events.push_back(FsEvent{FsEventKind::created, {at(marker)}});
    return events;
  }

  std::string vault_;
  std::string outside_;
  std::mt19937 random_;
  // Describes the last operation for the failure trace, set even when the operation is then
  // skipped.
  std::string last_;
  // The counters keep the names of folders moved out and staged in unique within one run.
  int moved_out_ = 0;
  int moved_in_ = 0;
};

TEST(SnapshotUpdate, RandomOperationsGiveTheWholeSnapshotsEvents) {
  // Twelve seeds; the even ones start with a .git folder in the vault, the odd ones without.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing::TempDir dir;
    fs::create_directories(dir.at("vault"));
    fs::create_directories(dir.at("outside"));
    if (seed % 2 == 0) fs::create_directories(dir.at("vault/.git"));
    BothWays both(dir.at("vault"));
    RandomVault vault(dir.at("vault"), dir.at("outside"), seed);
    for (int batch = 0; batch < 60; ++batch) {
      std::vector<FsNotification> notifications;
      std::string what;
      // Batches cycle through 1, 2 and 3 steps, so notifications of several operations arrive
      // together in one batch.
      for (std::size_t i = 0, n = 1 + batch % 3; i < n; ++i) {
        auto step = vault.step();
        what += vault.describe_last() + "; ";
        notifications.insert(notifications.end(), step.begin(), step.end());
      }
      both.check(notifications, "batch " + std::to_string(batch) + ": " + what);
      // Once the two sides diverge every later batch differs too, so the run stops at the first
      // failing batch, whose trace names it.
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_FALSE(both.snapshot().empty());
  }
}

TEST(SnapshotUpdate, ASaveLooksAtTheSavedNoteAlone) {
  testing::TempDir dir;
  // Fifty notes spread over five folders, note i in folder f(i % 5), so f1/n1.md is one of them.
  for (int i = 0; i < 50; ++i)
    dir.write("f" + std::to_string(i % 5) + "/n" + std::to_string(i) + ".md",
              "note " + std::to_string(i));
  TrackedSnapshot tracked;
  ASSERT_TRUE(take_tracked_snapshot(dir.path(), tracked));
  // The change is made before the batch is processed, since a batch describes changes already on
  // disk.
  dir.write("f1/n1.md", "changed");
  auto sources = default_snapshot_sources();
  int whole = 0;
  std::vector<std::string> parts;
  auto list = sources.list;
  auto list_part = sources.list_part;
  sources.list = [&](const std::string& vault) {
    ++whole;
    return list(vault);
  };
  sources.list_part = [&](const std::string& vault, const std::string& part) {
    parts.push_back(part);
    return list_part(vault, part);
  };
  SnapshotStats stats;
  const std::string note = dir.at("f1/n1.md");
  // A save as a temporary file renamed over the note; only the note may be listed, hashed and
  // reported, and the temporary never enters the snapshot, which keeps its 50 entries.
  auto event = process_batch(dir.path(), "V",
                             {FsEvent{FsEventKind::created, {note + ".ntmp"}},
                              FsEvent{FsEventKind::renamed, {note + ".ntmp", note}}},
                             tracked, sources, &stats);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->paths, std::vector<std::string>{"f1/n1.md"});
  EXPECT_EQ(whole, 0);
  EXPECT_EQ(parts, std::vector<std::string>{"f1/n1.md"});
  EXPECT_EQ(stats.files_hashed, 1u);
  EXPECT_EQ(tracked.snapshot.at("f1/n1.md").digest, *sha256_file(note));
  EXPECT_EQ(tracked.snapshot.size(), 50u);
}

TEST(SnapshotUpdate, WhatTheBatchCannotTellTakesAWholePass) {
  testing::TempDir dir;
  // The .git folder makes the vault a repository.
  fs::create_directories(dir.at("vault/.git"));
  dir.write("vault/a.md", "a");
  dir.write("vault/b.md", "b");
  BothWays both(dir.at("vault"));
  const std::string a = dir.at("vault/a.md");

  // A change no notification named, then an error: only a whole pass finds it.
  dir.write("vault/silent.md", "unseen");
  // The overflow error names no path, so the batch forces a whole pass.
  both.check({FsError{os::kQueueOverflowText}}, "overflow");
  EXPECT_EQ(both.snapshot().count("silent.md"), 1u);
  EXPECT_EQ(both.whole_listings, 1);

  // The rules above the vault changed with no notification: the next batch looks at the whole.
  std::ofstream(dir.at(".ignore")) << "b.md\n";
  dir.write("vault/a.md", "a again");
  both.check({FsEvent{FsEventKind::modified, {a}}}, "rules above the vault");
  EXPECT_EQ(both.whole_listings, 2);
  EXPECT_EQ(both.snapshot().count("b.md"), 0u) << "the rule above the vault ignores it now";

  // The vault folder itself named.
  both.check({FsEvent{FsEventKind::modified, {dir.at("vault")}}}, "the vault folder");
  EXPECT_EQ(both.whole_listings, 3);

  // An ordinary batch afterwards looks at its part alone.
  dir.write("vault/a.md", "a third time");
  both.check({FsEvent{FsEventKind::modified, {a}}}, "a plain write");
  EXPECT_EQ(both.whole_listings, 3);
}

TEST(SnapshotUpdate, AFailedPassKeepsTheSnapshotAndTheNextBatchLooksAtTheWhole) {
  testing::TempDir dir;
  dir.write("vault/a.md", "a");
  BothWays both(dir.at("vault"));
  fs::rename(dir.at("vault"), dir.at("away"));
  // The batch fails because the folder is gone; both sides must fail alike and keep their previous
  // snapshot.
  both.check({FsEvent{FsEventKind::modified, {dir.at("vault/a.md")}}}, "vault gone");
  EXPECT_EQ(both.snapshot().count("a.md"), 1u);
  // Back with a change nothing named while the vault was away.
  dir.write("away/b.md", "b");
  fs::rename(dir.at("away"), dir.at("vault"));
  const int before = both.whole_listings;
  both.check({FsEvent{FsEventKind::modified, {dir.at("vault/a.md")}}}, "vault back");
  EXPECT_EQ(both.whole_listings, before + 1);
  EXPECT_EQ(both.snapshot().count("b.md"), 1u);
}

// The notifications of the real watcher, gathered until it has been quiet for a while.
class Gathered {
 public:
  // The callback runs on the watcher's thread, hence the lock; last_ marks the time of the latest
  // notification.
  explicit Gathered(const std::string& vault) {
    auto watcher = os::create_fs_watcher([this](FsNotification notification) {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(notification));
      last_ = std::chrono::steady_clock::now();
    });
    EXPECT_TRUE(watcher);
    watcher_ = std::move(*watcher);
    EXPECT_TRUE(watcher_->watch_recursive(vault));
  }
  // Waits 30 ms, then polls every 10 ms until 80 ms pass with no notification or 5 s pass in all;
  // a steady stream every 50 ms would run until the 5 s limit.
  std::vector<FsNotification> take() {
    using namespace std::chrono_literals;
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    std::this_thread::sleep_for(30ms);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ > 80ms || now > give_up) {
          // The moved-from vector is only valid, not surely empty, so clear makes the next take
          // start from nothing.
          auto items = std::move(items_);
          items_.clear();
          return items;
        }
      }
      std::this_thread::sleep_for(10ms);
    }
  }

 private:
  std::mutex mutex_;
  std::vector<FsNotification> items_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  // Declared last so it is destroyed first, stopping callbacks before the mutex and the list they
  // use are gone.
  std::unique_ptr<os::FsWatcher> watcher_;
};

TEST(SnapshotUpdate, TheRealWatchersBatchesGiveTheWholeSnapshotsEvents) {
  testing::TempDir dir;
  fs::create_directories(dir.at("vault/.git"));
  fs::create_directories(dir.at("outside"));
  // The watcher starts before BothWays takes its first snapshots, so no change made by the steps
  // can fall between the two.
  Gathered gathered(dir.at("vault"));
  BothWays both(dir.at("vault"));
  RandomVault vault(dir.at("vault"), dir.at("outside"), 7);
  for (int batch = 0; batch < 25; ++batch) {
    std::string what;
    for (int i = 0; i < 1 + batch % 3; ++i) {
      (void)vault.step();
      what += vault.describe_last() + "; ";
    }
    both.check(gathered.take(), "batch " + std::to_string(batch) + ": " + what);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace orvane::watcher
