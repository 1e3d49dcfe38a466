/*
 * Runs list_vault end to end on temporary folders. It covers which names appear and which are
 * marked ignored under .gitignore, .ignore, the repository's exclude file and the user's global
 * file. It also covers how links, backslash names and denied folders are reported, the
 * newest-first order across thread counts, failure messages, and the JSON text. Most listings go
 * through isolated settings so the machine's own home is never read. The permission tests run the
 * listing as an unprivileged user and read its JSON text back.
 */
#include "vault/listing/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <filesystem>
#include <functional>
#include <set>

#include "support/temp_dir.hpp"
#include "vault/listing/case_sensitivity.hpp"
#include "vault/unprivileged.hpp"

namespace orvane::vault {
namespace {

namespace fs = std::filesystem;

// Listings that never see the machine's own git settings.
WalkSettings isolated(const testing::TempDir& dir, unsigned threads = 0) {
  WalkSettings settings;
  settings.user_files.home = dir.at("no-home");
  settings.user_files.xdg_config_home = dir.at("no-home/xdg");
  // The ordering test passes 1, 3 and 8 here and the permission tests pass 1; other callers keep
  // the default of zero.
  settings.threads = threads;
  return settings;
}

// A failed listing records a test failure and returns an empty VaultListing, so the test goes on
// and fails on its own expectations.
VaultListing listed(const std::string& vault, const WalkSettings& settings) {
  auto listing = list_vault(vault, settings);
  if (!listing) ADD_FAILURE() << listing.message();
  return listing ? std::move(*listing) : VaultListing{};
}

std::set<std::string> paths_of(const VaultListing& listing) {
  std::set<std::string> paths;
  for (const auto& file : listing.files) paths.insert(file.path);
  return paths;
}

std::set<std::string> ignored_of(const VaultListing& listing) {
  std::set<std::string> paths;
  for (const auto& file : listing.files) {
    if (file.ignored) paths.insert(file.path);
  }
  return paths;
}

// Sets access and modification to the same instant; AT_SYMLINK_NOFOLLOW makes a link's own times
// change, not its target's.
void set_mtime(const std::string& path, std::time_t seconds, long nanoseconds = 0) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(ListVault, NamesThePagesMustNotSeeAreLeftOut) {
  testing::TempDir dir;
  const std::string vault = dir.at("v");
  for (const char* name :
       {"a.md", "b.png", "no-extension", ".hidden.md", "plan.md.ntmp", "node_modules/x.md",
        ".git/config", ".orvane4/root.json", "sub/.hidden/y.md", "sub/ok.txt", "sub/node_modules",
        "bad\xff.md", "sub/deeper/z.csv"}) {
    dir.write(std::string("v/") + name, "x");
  }
  const VaultListing listing = listed(vault, isolated(dir));
  // Dot-prefixed names at any depth, the .ntmp name, node_modules entries at both depths and the
  // non-UTF-8 name are all absent.
  EXPECT_EQ(paths_of(listing), (std::set<std::string>{"a.md", "b.png", "no-extension", "sub/ok.txt",
                                                      "sub/deeper/z.csv"}));
  for (const auto& file : listing.files) {
    // Title is the last path component: for "sub/ok.txt" rfind gives 3, so "ok.txt"; for "a.md"
    // rfind gives npos, and npos + 1 wraps to 0, so the whole name.
    EXPECT_EQ(file.title(), file.path.substr(file.path.rfind('/') + 1));
    EXPECT_EQ(file.size, 1u);
    EXPECT_FALSE(file.ignored) << file.path;
  }
  EXPECT_TRUE(listing.unreadable.empty());
  EXPECT_TRUE(listing.root_readable);
}

TEST(ListVault, AVaultFolderWhoseNameBeginsWithADotIsListed) {
  testing::TempDir dir;
  dir.write(".notes/a.md", "x");
  EXPECT_EQ(paths_of(listed(dir.at(".notes"), isolated(dir))), std::set<std::string>{"a.md"});
}

TEST(ListVault, AnEmptyVault) {
  testing::TempDir dir;
  fs::create_directory(dir.at("v"));
  const VaultListing listing = listed(dir.at("v"), isolated(dir));
  EXPECT_TRUE(listing.files.empty());
  EXPECT_TRUE(listing.unreadable.empty());
  EXPECT_TRUE(listing.root_readable);
  // case_sensitive mirrors a direct probe: null when undetermined, otherwise true exactly when
  // sensitive.
  const CaseSensitivity probe = probe_case_sensitivity(dir.at("v"));
  const std::optional<bool> expected =
      probe == CaseSensitivity::undetermined
          ? std::nullopt
          : std::optional<bool>(probe == CaseSensitivity::sensitive);
  EXPECT_EQ(listing.case_sensitive, expected);
}

TEST(ListVault, GitignoreCountsOnlyInsideARepositoryWhileDotIgnoreAlwaysDoes) {
  testing::TempDir dir;
  dir.write("v/.gitignore", "*.md\n");
  dir.write("v/.ignore", "*.txt\n");
  dir.write("v/a.md", "x");
  dir.write("v/b.txt", "x");
  dir.write("v/c.csv", "x");
  // With no repository marker, only .ignore applies: b.txt is ignored, while a.md and c.csv are
  // not.
  EXPECT_EQ(ignored_of(listed(dir.at("v"), isolated(dir))), std::set<std::string>{"b.txt"});

  // A .git or a .jj folder each makes v a repository, so its .gitignore starts to count.
  for (const char* marker : {".git", ".jj"}) {
    SCOPED_TRACE(marker);
    fs::create_directory(dir.at(std::string("v/") + marker));
    EXPECT_EQ(ignored_of(listed(dir.at("v"), isolated(dir))),
              (std::set<std::string>{"a.md", "b.txt"}));
    fs::remove(dir.at(std::string("v/") + marker));
  }
}

TEST(ListVault, AnIgnoredFolderIsListedWithEverythingBelowItIgnored) {
  testing::TempDir dir;
  dir.write("v/.ignore", "build/\n");
  dir.write("v/build/.ignore", "!x.md\n");  // never read: the folder is not reached
  dir.write("v/build/x.md", "x");
  dir.write("v/build/deep/y.md", "x");
  dir.write("v/sub/.ignore", "*.log\n");
  dir.write("v/sub/a.log", "x");
  dir.write("v/b.log", "x");
  const VaultListing listing = listed(dir.at("v"), isolated(dir));
  // The ignored build folder's files still appear, marked ignored. b.log is not ignored because
  // the *.log rule lives in sub/.ignore and covers only sub.
  EXPECT_EQ(paths_of(listing),
            (std::set<std::string>{"build/x.md", "build/deep/y.md", "sub/a.log", "b.log"}));
  EXPECT_EQ(ignored_of(listing),
            (std::set<std::string>{"build/x.md", "build/deep/y.md", "sub/a.log"}));
}

TEST(ListVault, IgnoreFilesAboveTheVaultFolderTakePart) {
  testing::TempDir dir;
  // outer/ holds a .gitignore above the repository's top; repo/ is the repository.
  dir.write("outer/.gitignore", "*.md\n");
  dir.write("outer/.ignore", "*.log\n");
  dir.write("outer/repo/.gitignore", "vault/drafts/\n*.tmp\n");
  dir.write("outer/repo/vault/.ignore", "!keep.log\n");
  for (const char* name : {"a.md", "b.log", "keep.log", "c.tmp", "drafts/d.txt"}) {
    dir.write(std::string("outer/repo/vault/") + name, "x");
  }
  const std::string vault = dir.at("outer/repo/vault");
  // No repository yet: only the .ignore files count.
  EXPECT_EQ(ignored_of(listed(vault, isolated(dir))), std::set<std::string>{"b.log"});
  fs::create_directory(dir.at("outer/repo/.git"));
  // Once repo is a repository, repo/.gitignore adds c.tmp and the drafts folder's file, while
  // outer/.gitignore still does not apply.
  EXPECT_EQ(ignored_of(listed(vault, isolated(dir))),
            (std::set<std::string>{"b.log", "c.tmp", "drafts/d.txt"}));
  // Through a link to the vault, the same folders above count: the resolved path decides.
  fs::create_directory_symlink(vault, dir.at("link"));
  EXPECT_EQ(ignored_of(listed(dir.at("link"), isolated(dir))),
            (std::set<std::string>{"b.log", "c.tmp", "drafts/d.txt"}));
}

TEST(ListVault, TheRepositorysExcludeFileAndTheUsersGlobalFileCount) {
  testing::TempDir dir;
  dir.write("v/.git/info/exclude", "local.md\n");
  dir.write("no-home/xdg/git/ignore", "*.swp\n");
  for (const char* name : {"local.md", "a.swp", "other.md"})
    dir.write(std::string("v/") + name, "x");
  // local.md comes from the repository's info/exclude, and a.swp from the global file under the
  // isolated XDG config home.
  EXPECT_EQ(ignored_of(listed(dir.at("v"), isolated(dir))),
            (std::set<std::string>{"local.md", "a.swp"}));
  // Outside a repository neither counts.
  fs::remove_all(dir.at("v/.git"));
  EXPECT_TRUE(ignored_of(listed(dir.at("v"), isolated(dir))).empty());
}

TEST(ListVault, AWorktreesGitFileLeadsToTheCommonExcludeFile) {
  testing::TempDir dir;
  dir.write("main/.git/info/exclude", "shared.md\n");
  dir.write("main/.git/worktrees/wt/commondir", "../..\n");
  // The .git file's gitdir leads to main/.git/worktrees/wt, whose commondir of ../.. leads to
  // main/.git, so main's exclude file ignores shared.md and not mine.md.
  dir.write("wt/.git", "gitdir: " + dir.at("main/.git/worktrees/wt") + "\n");
  dir.write("wt/shared.md", "x");
  dir.write("wt/mine.md", "x");
  EXPECT_EQ(ignored_of(listed(dir.at("wt"), isolated(dir))), std::set<std::string>{"shared.md"});
}

TEST(ListVault, LinksAreNeitherListedNorEntered) {
  testing::TempDir dir;
  dir.write("v/real.md", "x");
  dir.write("elsewhere/inside.md", "x");
  fs::create_symlink(dir.at("v/real.md"), dir.at("v/link.md"));
  fs::create_directory_symlink(dir.at("elsewhere"), dir.at("v/folder-link"));
  fs::create_symlink(dir.at("missing"), dir.at("v/dangling.md"));
  // File links, folder links and dangling links are all left out, and the folder link is not
  // entered, so inside.md never shows.
  EXPECT_EQ(paths_of(listed(dir.at("v"), isolated(dir))), std::set<std::string>{"real.md"});
  // The vault path itself may be a link: it is read through.
  fs::create_directory_symlink(dir.at("v"), dir.at("vault-link"));
  EXPECT_EQ(paths_of(listed(dir.at("vault-link"), isolated(dir))),
            std::set<std::string>{"real.md"});
}

TEST(ListVault, NamesHoldingABackslashAreReportedUnreadable) {
  testing::TempDir dir;
  dir.write("v/a\\b.md", "x");
  dir.write("v/dir\\x/inside.md", "x");
  dir.write("v/fine.md", "x");
  const VaultListing listing = listed(dir.at("v"), isolated(dir));
  EXPECT_EQ(paths_of(listing), std::set<std::string>{"fine.md"});
  // The file a\b.md is reported by name, and the folder dir\x is reported once without being
  // entered.
  EXPECT_EQ(listing.unreadable, (std::vector<std::string>{"a\\b.md", "dir\\x"}));
  EXPECT_TRUE(listing.root_readable);
}

// A plain serial walk in the same order, the reference the parallel walk must agree with.
void reference_walk(const std::string& root, const std::string& relative,
                    std::vector<std::string>& files) {
  DIR* dir = ::opendir((root + (relative.empty() ? "" : "/" + relative)).c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Skipping every dot-prefixed name also drops . and .., and entries that are neither DT_DIR
    // nor DT_REG, such as links, are skipped too.
    if (name.front() == '.') continue;
    const std::string path = relative.empty() ? name : relative + "/" + name;
    if (entry->d_type == DT_DIR) {
      reference_walk(root, path, files);
    } else if (entry->d_type == DT_REG) {
      files.push_back(path);
    }
  }
  ::closedir(dir);
}

TEST(ListVault, NewestFirstWithTiesInWalkOrder) {
  testing::TempDir dir;
  const std::string vault = dir.at("v");
  // Enough folders that the walk brings in its helper threads.
  for (int f = 0; f < 120; ++f) {
    const std::string folder = "v/f" + std::to_string(f % 7) + "/g" + std::to_string(f);
    for (int i = 0; i < 4; ++i) dir.write(folder + "/n" + std::to_string(i) + ".md", "x");
    dir.write("v/top" + std::to_string(f) + ".md", "x");
  }
  std::vector<std::string> files;
  reference_walk(vault, "", files);
  for (const auto& file : files) set_mtime(vault + "/" + file, 1700000000);
  // Three files get later times; the rest tie and must keep the walk's order.
  set_mtime(vault + "/" + files[10], 1700000003);
  set_mtime(vault + "/" + files[200], 1700000002, 500000000);
  set_mtime(vault + "/" + files[5], 1700000002, 400000);
  // Newest first: files[10] at 1700000003 s, then files[200] at 1700000002.5 s, then files[5] at
  // 1700000002.0004 s; all others tie at 1700000000 s and keep the walk order.
  std::vector<std::string> expected{files[10], files[200], files[5]};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i != 10 && i != 200 && i != 5) expected.push_back(files[i]);
  }
  // One, three and eight threads must all give exactly the serial order.
  for (unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    const VaultListing listing = listed(vault, isolated(dir, threads));
    std::vector<std::string> order;
    for (const auto& file : listing.files) order.push_back(file.path);
    EXPECT_EQ(order, expected);
    ASSERT_EQ(listing.files.size(), expected.size());
    // modified is in milliseconds. 1700000002 s with 500000000 ns gives 1700000002500. files[5]'s
    // 400000 ns is 0.4 ms and is dropped, giving 1700000002000.
    EXPECT_EQ(listing.files[0].modified, 1700000003000u);
    EXPECT_EQ(listing.files[1].modified, 1700000002500u);
    EXPECT_EQ(listing.files[2].modified, 1700000002000u);
    EXPECT_EQ(listing.files[3].modified, 1700000000000u);
  }
}

TEST(ListVault, FailuresCarryTheVaultTextExactlyAsSent) {
  testing::TempDir dir;
  dir.write("file.md", "x");
  // The doubled and trailing slashes must appear in the message exactly as passed.
  const std::string missing = dir.at("missing//there/");
  EXPECT_EQ(list_vault(missing).message(), "vault not found: " + missing);
  EXPECT_EQ(list_vault("").message(), "vault not found: ");
  const std::string with_nul = dir.path() + std::string("\0/x", 3);
  // The message carries the whole text, NUL and the bytes after it included.
  EXPECT_EQ(list_vault(with_nul).message(), "vault not found: " + with_nul);
  EXPECT_EQ(list_vault(dir.at("file.md")).message(),
            "vault is not a directory: " + dir.at("file.md"));
}

TEST(ListVault, FoldersBeyondThePathLengthLimitAreStillListed) {
  testing::TempDir dir;
  fs::create_directory(dir.at("v"));
  const std::string name(200, 'd');
  int fd = ::open(dir.at("v").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string expected;
  // Each level adds 201 bytes with its slash, so 25 levels make 5025 bytes before deep.md.
  constexpr int kLevels = 25;  // 5000 bytes of path, past PATH_MAX
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    expected += name + "/";
  }
  const int file = ::openat(fd, "deep.md", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  ::close(fd);
  const VaultListing listing = listed(dir.at("v"), isolated(dir));
  ASSERT_EQ(listing.files.size(), 1u);
  EXPECT_EQ(listing.files[0].path, expected + "deep.md");
  EXPECT_TRUE(listing.unreadable.empty());
  // The temporary folder's own clean-up works through paths; take the deep part down here.
  std::function<void(int)> remove_below = [&](int parent) {
    const int child = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (child < 0) return;
    remove_below(child);
    ::unlinkat(child, "deep.md", 0);
    ::close(child);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  };
  const int root = ::open(dir.at("v").c_str(), O_RDONLY | O_DIRECTORY);
  remove_below(root);
  ::close(root);
}

// The result must be a string to come back from as_unprivileged, so a failure becomes an "error:"
// prefixed message and a success becomes the listing's JSON.
std::string listing_text(const std::string& vault, const WalkSettings& settings) {
  auto listing = list_vault(vault, settings);
  if (!listing) return "error:" + listing.message();
  return to_json_text(*listing);
}

TEST(ListVault, AVaultFolderThatDeniesEnumeration) {
  testing::TempDir dir;
  dir.write("v/a.md", "x");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.at("v").c_str(), 0);
  const auto settings = isolated(dir, 1);  // a forked child keeps to one thread
  // Running as an unprivileged user makes mode 0 on v take effect, since root would pass the
  // permission check.
  const std::string text =
      testing::as_unprivileged([&] { return listing_text(dir.at("v"), settings); });
  const auto json = boost::json::parse(text).as_object();
  EXPECT_TRUE(json.at("files").as_array().empty()) << text;
  // The empty string stands for the vault folder itself.
  EXPECT_EQ(boost::json::serialize(json.at("unreadable")), "[\"\"]");
  EXPECT_EQ(json.at("rootReadable"), false);
}

TEST(ListVault, ASubFolderThatDeniesEnumeration) {
  testing::TempDir dir;
  dir.write("v/a.md", "x");
  dir.write("v/private/secret.md", "x");
  dir.write("v/no-search/b.md", "x");
  dir.write("v/no-search/inner/c.md", "x");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.at("v").c_str(), 0755);
  ::chmod(dir.at("v/private").c_str(), 0);
  ::chmod(dir.at("v/no-search").c_str(), 0444);  // names readable, nothing inside reachable
  const auto settings = isolated(dir, 1);        // a forked child keeps to one thread
  const std::string text =
      testing::as_unprivileged([&] { return listing_text(dir.at("v"), settings); });
  const auto json = boost::json::parse(text).as_object();
  const auto& files = json.at("files").as_array();
  ASSERT_EQ(files.size(), 1u) << text;
  EXPECT_EQ(files[0].as_object().at("path"), "a.md");
  // private has mode 0, so it is reported as one folder. no-search has mode 0444, so its names can
  // be read but not reached, and each child, file or folder, is reported on its own.
  EXPECT_EQ(boost::json::serialize(json.at("unreadable")),
            R"(["no-search/b.md","no-search/inner","private"])");
  // rootReadable stays true because only folders below the root were denied.
  EXPECT_EQ(json.at("rootReadable"), true);
  // A folder whose probe fails makes the answer undetermined.
  EXPECT_TRUE(json.at("caseSensitive").is_null());
}

}  // namespace
}  // namespace orvane::vault
