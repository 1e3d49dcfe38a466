// Snapshots of real folders: which files they hold, their digests, and what carries over.
#include "watcher/snapshot.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/os/files.hpp"
#include "support/temp_dir.hpp"

namespace orvane::watcher {
namespace {

// Each byte becomes two lowercase hex digits, high nibble first, so 0xba gives "ba".
std::string hex(const Digest& digest) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (auto byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// The whole content is hashed in one call, as a reference for the piece-by-piece sha256_file; the
// length it reports is not checked.
Digest one_shot_sha256(const std::string& content) {
  Digest digest{};
  unsigned int length = 0;
  EVP_Digest(content.data(), content.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

std::set<std::string> keys(const VaultSnapshot& snapshot) {
  std::set<std::string> found;
  for (const auto& [path, entry] : snapshot) found.insert(path);
  return found;
}

// The "abc" and empty inputs have the well-known SHA-256 digests. big spans three full pieces plus
// 17 bytes, so the file read crosses piece boundaries and ends on a partial piece.
TEST(Sha256File, MatchesTheStandardDigestAcrossPieces) {
  testing::TempDir dir;
  dir.write("abc", "abc");
  dir.write("empty", "");
  std::string big;
  for (std::size_t i = 0; i < 3 * kDigestPieceBytes + 17; ++i)
    big += static_cast<char>('a' + i % 26);
  dir.write("big", big);
  EXPECT_EQ(hex(*sha256_file(dir.at("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(*sha256_file(dir.at("empty"))),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(*sha256_file(dir.at("big")), one_shot_sha256(big));
}

// A FIFO, a symbolic link, a missing path and a directory each give an error text. The link fails
// with the loop error rather than being followed, and the FIFO is refused instead of blocking on
// open.
TEST(Sha256File, RefusesWhatIsNotARegularFileWithoutWaiting) {
  testing::TempDir dir;
  dir.write("real.md", "x");
  ASSERT_EQ(mkfifo(dir.at("pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink(dir.at("real.md").c_str(), dir.at("link.md").c_str()), 0);
  EXPECT_EQ(sha256_file(dir.at("pipe")).message(), os::kNotRegularFileText);
  EXPECT_EQ(sha256_file(dir.at("link.md")).message(),
            "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(sha256_file(dir.at("missing")).message(), "No such file or directory (os error 2)");
  EXPECT_EQ(sha256_file(dir.path()).message(), os::kNotRegularFileText);
}

// Hidden names, .git, .orvane4, node_modules at any depth, .ntmp files, the backslash name, both
// symbolic links and the FIFO are left out. outside/target.md is kept because it lies in a plain
// folder, and is not repeated through linked-folder.
TEST(TakeVaultSnapshot, HoldsTheListableRegularFiles) {
  testing::TempDir dir;
  dir.write("a.md", "a");
  dir.write("sub/deep/b.txt", "b");
  dir.write(".hidden.md", "h");
  dir.write(".git/index", "i");
  dir.write(".orvane4/root.json", "{}");
  dir.write("node_modules/x.js", "x");
  dir.write("sub/node_modules/y.js", "y");
  dir.write("c.md.ntmp", "t");
  dir.write("odd\\name.md", "o");
  dir.write("outside/target.md", "t");
  ASSERT_EQ(symlink(dir.at("a.md").c_str(), dir.at("link.md").c_str()), 0);
  ASSERT_EQ(symlink(dir.at("outside").c_str(), dir.at("linked-folder").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.at("pipe").c_str(), 0644), 0);
  auto snapshot = take_vault_snapshot(dir.path(), {});
  ASSERT_TRUE(snapshot) << snapshot.message();
  EXPECT_EQ(keys(*snapshot),
            (std::set<std::string>{"a.md", "sub/deep/b.txt", "outside/target.md"}));
  EXPECT_EQ(snapshot->at("a.md").size, 1u);
  EXPECT_EQ(snapshot->at("a.md").digest, one_shot_sha256("a"));

  // The default listing reports the backslash name as unreadable rather than dropping it silently.
  auto listing = default_snapshot_sources().list(dir.path());
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->unreadable, std::vector<std::string>{"odd\\name.md"});
}

// The .git folder makes this a repository, which the comment says is needed for .gitignore files
// to count.
TEST(TakeVaultSnapshot, LeavesOutIgnoredFilesAndKeepsThoseThatBecameGitignored) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.at(".git"));  // .gitignore files count in a repository
  dir.write("kept.md", "k");
  dir.write("soon-ignored.md", "s");
  dir.write("soon-hidden.md", "h");
  dir.write("deleted.md", "d");
  auto first = take_vault_snapshot(dir.path(), {});
  ASSERT_TRUE(first) << first.message();
  EXPECT_EQ(keys(*first),
            (std::set<std::string>{"kept.md", "soon-ignored.md", "soon-hidden.md", "deleted.md"}));

  dir.write(".gitignore", "soon-ignored.md\n");
  dir.write(".ignore", "soon-hidden.md\n");  // the listing honours it; the .gitignore test not
  std::filesystem::remove(dir.at("deleted.md"));
  // soon-hidden.md vanishes because the listing skips it and the ignore test does not report it.
  // soon-ignored.md is judged ignored and keeps its earlier entry unchanged, and deleted.md is
  // gone.
  auto second = take_vault_snapshot(dir.path(), *first);
  ASSERT_TRUE(second) << second.message();
  EXPECT_EQ(keys(*second), (std::set<std::string>{"kept.md", "soon-ignored.md"}));
  EXPECT_EQ(second->at("soon-ignored.md"), first->at("soon-ignored.md"));

  // The entry carried over for soon-ignored.md survives a further pass, while the new later.md is
  // added.
  dir.write("later.md", "new");
  auto third = take_vault_snapshot(dir.path(), *second);
  ASSERT_TRUE(third) << third.message();
  EXPECT_EQ(keys(*third), (std::set<std::string>{"kept.md", "soon-ignored.md", "later.md"}));
}

TEST(TakeVaultSnapshot, FailsWithTheListingText) {
  testing::TempDir dir;
  dir.write("file.md", "x");
  EXPECT_EQ(take_vault_snapshot(dir.at("missing"), {}).message(),
            "vault not found: " + dir.at("missing"));
  EXPECT_EQ(take_vault_snapshot(dir.at("file.md"), {}).message(),
            "vault is not a directory: " + dir.at("file.md"));
}

TEST(TakeVaultSnapshot, RereadsOnlyFilesWhoseSizeOrTimeChanged) {
  testing::TempDir dir;
  for (int i = 0; i < 100; ++i)
    dir.write("n" + std::to_string(i) + ".md", "note " + std::to_string(i));
  SnapshotStats first_stats;
  auto first = take_vault_snapshot(dir.path(), {}, default_snapshot_sources(), &first_stats);
  ASSERT_TRUE(first);
  EXPECT_EQ(first_stats.files_hashed, 100u);

  dir.write("n7.md", "changed and longer");
  // Same size and the old times put back: the digest must come from the previous snapshot.
  struct stat before {};
  ASSERT_EQ(stat(dir.at("n8.md").c_str(), &before), 0);
  dir.write("n8.md", "NOTE 8");
  // The first timespec sets the access time and the second the modification time, both restored to
  // their values before the rewrite.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.at("n8.md").c_str(), times, 0), 0);

  SnapshotStats second_stats;
  auto second = take_vault_snapshot(dir.path(), *first, default_snapshot_sources(), &second_stats);
  ASSERT_TRUE(second);
  EXPECT_EQ(second_stats.files_hashed, 1u);
  EXPECT_EQ(second->at("n7.md").digest, one_shot_sha256("changed and longer"));
  EXPECT_EQ(second->at("n8.md").digest, one_shot_sha256("note 8"));
  EXPECT_EQ(second->at("n9.md"), first->at("n9.md"));
}

// The files field is what the stubbed listing returns and unreadable is what it could not read;
// ignored names paths the stubbed ignore test reports as ignored.
struct CarryCase {
  const char* name;
  std::vector<ListedFile> files;
  std::vector<std::string> unreadable;
  std::set<std::string> ignored;  // "*": the ignore test fails
  std::set<std::string> expected;
};

// Every previous entry is a default entry, while seen.md on disk holds "fresh", so a fresh digest
// shows the file was re-read. subx.md checks that an unreadable "sub" keeps paths below it by
// component, not by text prefix.
TEST(TakeVaultSnapshot, CarriesOverWhatThePassCouldNotSee) {
  testing::TempDir dir;
  dir.write("seen.md", "fresh");
  const VaultSnapshot previous{{"a.md", {}},    {"sub/b.md", {}}, {"sub/deep/c.md", {}},
                               {"subx.md", {}}, {"other.md", {}}, {"ghost.md", {}},
                               {"seen.md", {}}};
  const CarryCase cases[] = {
      {"nothing unreadable: only what was seen", {{"seen.md"}}, {}, {}, {"seen.md"}},
      {"the vault folder unreadable keeps everything",
       {},
       {""},
       {},
       {"a.md", "sub/b.md", "sub/deep/c.md", "subx.md", "other.md", "ghost.md", "seen.md"}},
      {"an unreadable folder keeps what lies below it",
       {{"seen.md"}},
       {"sub"},
       {},
       {"sub/b.md", "sub/deep/c.md", "seen.md"}},
      {"an unreadable file keeps its entry", {{"seen.md"}}, {"a.md"}, {}, {"a.md", "seen.md"}},
      {"a listed file that cannot be read keeps its entry",
       {{"seen.md"}, {"ghost.md"}},
       {},
       {},
       {"ghost.md", "seen.md"}},
      {"a file that became ignored keeps its entry",
       {{"seen.md"}},
       {},
       {"other.md"},
       {"other.md", "seen.md"}},
      {"a failing ignore test keeps everything",
       {{"seen.md"}},
       {},
       {"*"},
       {"a.md", "sub/b.md", "sub/deep/c.md", "subx.md", "other.md", "ghost.md", "seen.md"}},
      {"files flagged ignored are left out", {{"seen.md", true}}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotSources sources;
    // The listing and the ignore test are replaced by stubs built from the case, and the stub
    // checks that the vault path is passed through unchanged.
    sources.list = [&](const std::string&) -> Result<SnapshotListing> {
      return SnapshotListing{c.files, c.unreadable};
    };
    sources.ignore_test = [&](const std::string& vault) -> IgnoreTest {
      EXPECT_EQ(vault, dir.path());
      return [&](const std::string& path) -> Result<bool> {
        // With "*", every query fails, and the expected sets show that every previous entry is
        // then kept.
        if (c.ignored.count("*") > 0) return fail("rules unreadable");
        return c.ignored.count(path) > 0;
      };
    };
    auto snapshot = take_vault_snapshot(dir.path(), previous, sources);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(keys(*snapshot), c.expected);
    // When the vault folder itself is unreadable, nothing is listed and seen.md keeps only its
    // default previous entry, so its fresh digest is checked in the other cases only.
    if (snapshot->count("seen.md") > 0 && c.unreadable != std::vector<std::string>{""}) {
      EXPECT_EQ(snapshot->at("seen.md").digest, one_shot_sha256("fresh"))
          << "a seen file keeps its fresh entry";
    }
  }
}

}  // namespace
}  // namespace orvane::watcher
