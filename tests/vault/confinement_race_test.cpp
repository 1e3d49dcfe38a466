// A folder of the vault swapped, again and again, with a link to an outside folder while every
// vault operation runs on paths through it: not one outside byte may come back, and nothing
// outside may be created, changed or removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.hpp"
#include "vault/export/zip_export.hpp"
#include "vault/ignore/ignored_paths.hpp"
#include "vault/listing/listing.hpp"
#include "vault/notes/note_files.hpp"
#include "vault/notes/notes.hpp"
#include "vault/open_reveal/open_reveal.hpp"
#include "vault/search/search.hpp"

namespace orvane::vault {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kSecret = "outsidesecret";
constexpr const char* kOutsideOnlyName = "outside-only.md";
constexpr auto kRaceTime = std::chrono::milliseconds(2500);

// Every entry below folder with its content (files) and its modification time.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string state = std::to_string(info.st_mtim.tv_sec) + "." +
                        std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ino);
    if (entry.is_regular_file()) state += ":" + testing::read_file(entry.path());
    entries[fs::relative(entry.path(), folder).string()] = state;
  }
  return entries;
}

// Enough rounds of every operation for the race to be met, however slow the machine: the loop
// runs until both the time and the rounds are done.
constexpr int kMinRounds = 21;
// The swapper's own end, should the test stop before it ends the swapper.
constexpr auto kSwapperLimit = std::chrono::minutes(2);

// Exchanges the two names until the test ends it; a child process, so the swaps run truly
// alongside the operations, and it ends on its own after kSwapperLimit if the test stops early.
pid_t start_swapping(const std::string& a, const std::string& b) {
  const pid_t child = fork();
  if (child != 0) return child;
  const auto end = Clock::now() + kSwapperLimit;
  while (Clock::now() < end) {
    ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  }
  _exit(0);
}

class RecordingLauncher : public FileLauncher {
 public:
  Result<void> open(const std::string& path) override {
    paths.push_back(path);
    return {};
  }
  Result<void> show_selected(const std::string& path) override { return open(path); }
  std::vector<std::string> paths;
};

TEST(ConfinementRace, ASwappedFolderNeverLeadsAnyOperationOutside) {
  testing::TempDir dir;
  const std::string vault = dir.at("vault");
  const std::string outside = dir.at("outside");
  const std::string cache = dir.at("cache");
  // The same names inside and outside, so any operation that goes out acts on something.
  for (const char* name : {"note.md", "victim.md", "m1.md", "r.md", "open.md"}) {
    dir.write(std::string("vault/dir/") + name, "inside text");
    dir.write(std::string("outside/") + name, std::string(kSecret) + " " + name);
  }
  dir.write(std::string("outside/") + kOutsideOnlyName, kSecret);
  // Rules that would mark the vault's notes ignored if they were ever read.
  dir.write("outside/.gitignore", "*.md\n");
  dir.write("vault/top.md", "top");
  fs::create_symlink("../outside", dir.at("vault/link"));
  const auto outside_before = snapshot(outside);

  const pid_t swapper = start_swapping(dir.at("vault/dir"), dir.at("vault/link"));
  ASSERT_GT(swapper, 0);
  RecordingLauncher launcher;
  int rounds = 0;
  const auto end = Clock::now() + kRaceTime;
  while (Clock::now() < end || rounds < kMinRounds) {
    ++rounds;
    for (const char* path : {"dir/note.md", "link/note.md"}) {
      if (auto note = read_note(vault, path)) {
        EXPECT_EQ(note->markdown.find(kSecret), std::string::npos) << path;
      }
      if (auto bytes = read_vault_bytes(vault, path)) {
        EXPECT_EQ(bytes->find(kSecret), std::string::npos) << path;
      }
    }
    (void)write_note(vault, "dir/w.md", "written", std::nullopt);
    (void)write_note(vault, "dir/note.md", "inside text", std::nullopt);
    (void)delete_file(vault, "dir/victim.md");
    (void)write_note(vault, "dir/victim.md", "inside text", std::nullopt);
    (void)move_entry(vault, "dir/m1.md", "dir/m2.md");
    (void)move_entry(vault, "dir/m2.md", "dir/m1.md");
    if (auto renamed = rename_note(vault, "dir/r.md", "r2")) {
      (void)rename_note(vault, *renamed, "r");
    }
    (void)new_note(vault, "fresh");
    if (auto ignored = filter_ignored_paths(vault, {"dir/note.md", "dir/sub/x.md"})) {
      EXPECT_TRUE(ignored->empty()) << "outside rules were read";
    }
    (void)open_vault_file(vault, "dir/open.md", launcher);
    if (rounds % 8 == 0) {
      if (auto listing = list_vault(vault)) {
        for (const auto& file : listing->files) {
          EXPECT_EQ(file.path.find(kOutsideOnlyName), std::string::npos) << file.path;
        }
      }
      if (auto hits = search_vault(vault, kSecret)) {
        EXPECT_TRUE(hits->empty());
      }
      if (auto archive = export_vault_zip(vault, cache)) {
        EXPECT_EQ(testing::read_file(*archive).find(kOutsideOnlyName), std::string::npos);
      }
    }
  }
  ::kill(swapper, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(swapper, &status, 0), swapper);

  const std::string outside_real = fs::canonical(outside).string();
  for (const auto& path : launcher.paths) {
    EXPECT_FALSE(path.starts_with(outside_real)) << path;
  }
  EXPECT_EQ(snapshot(outside), outside_before);
}

}  // namespace
}  // namespace orvane::vault
