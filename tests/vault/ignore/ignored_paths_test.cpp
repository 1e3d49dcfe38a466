// vault_ignored_paths: vault-relative paths against the .gitignore files on their way, with
// `git check-ignore --no-index` as the oracle, inside a repository and outside any.
#include "vault/ignore/ignored_paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"
#include "vault/ignore/git_oracle.hpp"
#include "vault/unprivileged.hpp"

namespace orvane::vault {
namespace {

namespace fs = std::filesystem;
using testing::GitHome;

// The paths git ignores among those given, asked with the vault as git's work tree: through
// a scratch repository's folder for a vault that is in none, or the vault's own repository.
std::set<std::string> git_ignored(const GitHome& home, const std::string& vault,
                                  const std::string& scratch_git_dir,
                                  const std::vector<std::string>& paths) {
  // The paths reach git through a file used as stdin, with a NUL after each path to suit -z, so
  // names with spaces or newlines pass intact.
  const std::string list = home.home() + "/paths.txt";
  {
    std::ofstream out(list, std::ios::binary | std::ios::trunc);
    for (const auto& p : paths) out << p << '\0';
  }
  // With a scratch git dir, --git-dir and --work-tree make git treat the vault as the work tree of
  // a repository kept elsewhere. This lets the vault itself stay free of a .git folder.
  std::vector<std::string> argv{"git", "-C", vault};
  if (!scratch_git_dir.empty()) {
    argv.push_back("--git-dir=" + scratch_git_dir);
    argv.push_back("--work-tree=" + vault);
  }
  // --no-index makes check-ignore skip the index, and -z with --stdin reads and prints
  // NUL-separated paths.
  for (const char* arg : {"check-ignore", "--no-index", "-z", "--stdin"}) argv.push_back(arg);
  const auto run = testing::run_program(argv, home.env(), list);
  std::set<std::string> ignored;
  // check-ignore exits 0 when some path is ignored and 1 when none is. Any other status is put
  // into the set as a marker entry, so the comparison in check_against_git fails and shows the
  // status instead of passing on an empty set.
  if (run.status != 0 && run.status != 1) {
    ignored.insert("<git check-ignore failed with status " + std::to_string(run.status) + ">");
    return ignored;
  }
  // Splits git's NUL-terminated output. After the last terminator start equals the size and the
  // loop ends; a trailing piece with no terminator is taken whole before the break.
  std::size_t start = 0;
  while (start < run.out.size()) {
    const auto end = run.out.find('\0', start);
    ignored.insert(run.out.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return ignored;
}

// The path as git names it: "." parts and doubled separators gone.
std::string normalized(const std::string& path) {
  // For example "./a/./b//c" splits into "", ".", "a", ".", "b", "", "c" and rebuilds as "a/b/c".
  // The `<=` bound lets the part after the last slash be handled, and an empty path gives "". ".."
  // parts are kept as they are.
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return out;
}

struct OracleCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> rule_files;  // path in the vault, text
  std::vector<std::string> on_disk;  // files, or folders with a trailing '/'
  std::vector<std::string> paths;    // asked; need not exist, never an existing folder
};

// Rule files are written in binary mode so that CRLF text reaches disk unchanged. Entries ending
// in '/' become folders, and any other entry becomes a one-byte file with its parents created.
void build(const std::string& vault, const OracleCase& c) {
  fs::create_directories(vault);
  for (const auto& [where, text] : c.rule_files) {
    fs::create_directories(fs::path(vault + "/" + where).parent_path());
    std::ofstream(vault + "/" + where, std::ios::binary) << text;
  }
  for (const auto& path : c.on_disk) {
    if (path.back() == '/') {
      fs::create_directories(vault + "/" + path);
    } else {
      fs::create_directories(fs::path(vault + "/" + path).parent_path());
      std::ofstream(vault + "/" + path) << "x";
    }
  }
}

// Answers how many paths git ignored, so a run can show it tested something.
std::size_t check_against_git(const OracleCase& c, const GitHome& home, const std::string& vault,
                              const std::string& scratch_git_dir) {
  // Git is asked about the normalized spellings, but expected keeps the caller's own spelling and
  // order, because that is what filter_ignored_paths must answer with.
  std::vector<std::string> for_git;
  for (const auto& p : c.paths) for_git.push_back(normalized(p));
  const auto expected_set = git_ignored(home, vault, scratch_git_dir, for_git);
  std::vector<std::string> expected;
  for (const auto& p : c.paths) {
    if (expected_set.count(normalized(p)) > 0) expected.push_back(p);
  }
  auto ours = filter_ignored_paths(vault, c.paths);
  EXPECT_TRUE(ours) << ours.message();
  // If the call fails, its message is shown and the list comparison is skipped.
  if (ours) {
    EXPECT_EQ(*ours, expected);
  }
  return expected.size();
}

// Each case must leave git ignoring at least one path, since both table tests expect a count above
// zero. "a parent that excludes" relies on git's rule that a file cannot be re-included once a
// folder above it is excluded.
const OracleCase kCases[] = {
    {"negation in a deeper folder",
     {{".gitignore", "*.md\n"}, {"sub/.gitignore", "!keep.md\n"}},
     {"sub/keep.md", "other.md"},
     {"sub/keep.md", "other.md", "sub/other.md", "sub/deeper/keep.md", "x.txt"}},
    {"a folder rule",
     {{".gitignore", "build/\n"}},
     {"notes/build/x.md"},
     {"notes/build/x.md", "build/a.md", "build.md", "nowhere/build", "nowhere/build/y.md"}},
    {"anchored rules",
     {{".gitignore", "/root.md\nsub/file.md\n"}, {"d/.gitignore", "/only-here.md\n"}},
     {},
     {"root.md", "d/root.md", "sub/file.md", "d/sub/file.md", "d/only-here.md", "d/e/only-here.md",
      "only-here.md"}},
    {"a parent that excludes",
     {{".gitignore", "private/\n!private/x.md\n"}, {"private/.gitignore", "!x.md\n!y.md\n"}},
     {"private/x.md"},
     {"private/x.md", "private/y.md", "private/deep/z.md", "public/x.md"}},
    {"a parent excluded by a deeper file",
     {{"a/.gitignore", "b\n"}, {"a/b/.gitignore", "!*\n"}},
     {"a/b/c.md"},
     {"a/b/c.md", "a/b", "a/bc", "b/c.md"}},
    {"dot parts and doubled separators",
     {{".gitignore", "*.log\nlogs/\n"}},
     {},
     {"./a.log", "x/./y.log", "x//y.md", "./logs/z.md", "a/./logs/./q"}},
    {"case-sensitive", {{".gitignore", "Plan.md\n"}}, {"plan.md"}, {"plan.md", "Plan.md"}},
    {"double stars and classes",
     {{".gitignore", "**/cache/**\n[ab]*.tmp\nlogs/**/*.md\n"}},
     {},
     {"cache/x", "d/cache/y/z", "a1.tmp", "c1.tmp", "logs/a/b/c.md", "logs/c.md", "logs/c.txt"}},
    {"comments, escapes, trailing spaces, CRLF",
     {{".gitignore", "# comment\n\\#hash.md\n\\!bang.md\nspace.md   \r\nback\\\n[unclosed\n"}},
     {},
     {"#hash.md", "!bang.md", "# comment", "space.md", "back", "[unclosed"}},
};

class IgnoredPathsOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::git_available()) GTEST_SKIP() << "git is not installed";
  }
};

// Each case gets a fresh temporary folder. The vault has no .git of its own, which is asserted, so
// only the vault's .gitignore files apply.
TEST_F(IgnoredPathsOracle, TableAgreesWithGitOutsideAnyRepository) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    GitHome home(dir.at("home"));
    const std::string scratch = dir.at("scratch");
    fs::create_directories(scratch);
    ASSERT_TRUE(home.init(scratch));
    const std::string vault = dir.at("vault");
    build(vault, c);
    ASSERT_FALSE(fs::exists(vault + "/.git"));
    EXPECT_GT(check_against_git(c, home, vault, scratch + "/.git"), 0u);
  }
}

TEST_F(IgnoredPathsOracle, TableAgreesWithGitInsideARepository) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    GitHome home(dir.at("home"));
    const std::string vault = dir.at("vault");
    build(vault, c);
    // The repository is initialised in the vault after the files are built, so the same .gitignore
    // files sit in a real work tree.
    ASSERT_TRUE(home.init(vault));
    EXPECT_GT(check_against_git(c, home, vault, ""), 0u);
  }
}

// Random rule files and random paths, most of them not on disk.
class RandomCase {
 public:
  // Folder names and file names never overlap, so no asked path names an existing folder.
  explicit RandomCase(std::uint32_t seed)
      : rules_(seed, {"a.md", "b.txt", "ab.md", "x.md", "c", "bx"}) {}

  // Each path gets some folder parts, with a "/./" separator now and then to exercise
  // normalization. Every folder prefix, plus "" for the root, is recorded so gitignore_files can
  // place rule files along the way. A prefix recorded after a "/./" keeps that spelling.
  OracleCase make() {
    OracleCase c{"random", {}, {}, {}};
    std::set<std::string> folders{""};
    const int paths = rules_.pick(6, 16);
    for (int i = 0; i < paths; ++i) {
      std::string path;
      const int depth = rules_.pick(0, 3);
      for (int d = 0; d < depth; ++d) {
        path += rules_.folder_name();
        folders.insert(path);
        path += rules_.pick(0, 5) == 0 ? "/./" : "/";
      }
      path += rules_.file_name();
      c.paths.push_back(path);
      // On-disk copies use the normalized path, so build creates canonical folders.
      if (rules_.pick(0, 1) == 0) c.on_disk.push_back(normalized(path));
    }
    for (auto& file : rules_.gitignore_files(folders)) c.rule_files.push_back(std::move(file));
    return c;
  }

 private:
  testing::RandomIgnoreRules rules_;
};

// One scratch repository serves every round; only the vault is wiped and rebuilt.
TEST_F(IgnoredPathsOracle, RandomRulesAgreeWithGit) {
  testing::TempDir dir;
  GitHome home(dir.at("home"));
  const std::string scratch = dir.at("scratch");
  fs::create_directories(scratch);
  ASSERT_TRUE(home.init(scratch));
  const std::string vault = dir.at("vault");

  const auto budget = std::chrono::seconds(2);
  const auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  std::size_t ignored = 0;
  std::size_t paths = 0;
  // Seeds run consecutively from 1, so a failing seed can be replayed. There are at least 20
  // rounds and at most 400, and after 20 the run stops once two seconds have passed.
  for (std::uint32_t seed = 1; rounds < 400; ++seed, ++rounds) {
    if (rounds >= 20 && std::chrono::steady_clock::now() - start > budget) break;
    fs::remove_all(vault);
    const OracleCase c = RandomCase(seed).make();
    build(vault, c);
    std::string rules;
    for (const auto& [where, text] : c.rule_files) rules += "== " + where + "\n" + text;
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + rules);
    ignored += check_against_git(c, home, vault, scratch + "/.git");
    paths += c.paths.size();
    // The run stops at the first failing round, so the output traces a single seed and its rule
    // files.
    if (HasFailure()) break;
  }
  EXPECT_GE(rounds, 20);
  // These bounds check that the generator produces both outcomes: more than a tenth of the paths
  // ignored, but not all of them.
  EXPECT_GT(ignored, paths / 10);
  EXPECT_LT(ignored, paths);
  std::printf("%d random rounds, %zu paths, %zu ignored\n", rounds, paths, ignored);
}

Result<std::vector<std::string>> filtered(const std::string& vault,
                                          const std::vector<std::string>& paths) {
  return filter_ignored_paths(vault, paths);
}

// Duplicates and the given order are kept in the answer. "c/d.log" is caught by the root's
// unanchored rule, and an empty request gives an empty list.
TEST(FilterIgnoredPaths, AnswersInTheOrderGivenWithRepeats) {
  testing::TempDir dir;
  dir.write("v/.gitignore", "*.log\n");
  auto ignored = filtered(dir.at("v"), {"b.log", "a.md", "a.log", "b.log", "c/d.log"});
  ASSERT_TRUE(ignored);
  EXPECT_EQ(*ignored, (std::vector<std::string>{"b.log", "a.log", "b.log", "c/d.log"}));
  EXPECT_EQ(filtered(dir.at("v"), {})->size(), 0u);
}

// "build" and "notes/build" are not reported even though both are folders on disk, because a named
// path is tested as a file against the folder-only rule. Paths inside those folders are still
// ignored.
TEST(FilterIgnoredPaths, NamingAnIgnoredFolderItselfTestsItAsAFile) {
  testing::TempDir dir;
  dir.write("v/.gitignore", "build/\n");
  dir.write("v/build/x.md", "x");
  dir.write("v/notes/build/x.md", "x");
  EXPECT_EQ(*filtered(dir.at("v"), {"build", "build/x.md", "notes/build/x.md", "notes/build"}),
            (std::vector<std::string>{"build/x.md", "notes/build/x.md"}));
}

// "odd/a.md" stays unignored because the .gitignore named there is a folder, so its inner "*.md"
// text is never read.
TEST(FilterIgnoredPaths, WhatOnDiskCountsAsNoRules) {
  testing::TempDir dir;
  dir.write("v/.gitignore", "*.log\n");
  dir.write("v/file.md", "not a folder");
  fs::create_directories(dir.at("v/odd/.gitignore"));  // a folder by that name has no rules
  dir.write("v/odd/.gitignore/inner", "*.md\n");
  // A folder on the way that is a file, or does not exist, only leaves the rules above it.
  EXPECT_EQ(*filtered(dir.at("v"), {"file.md/x.log", "file.md/x.md", "missing/deep/y.log",
                                    "odd/a.md", "odd/a.log"}),
            (std::vector<std::string>{"file.md/x.log", "missing/deep/y.log", "odd/a.log"}));
}

// Only files named .gitignore supply rules: .ignore and .git/info/exclude are not read, and dot
// files and the contents of .git are not ignored on their own.
TEST(FilterIgnoredPaths, HiddenFilesAndOtherRuleFilesDoNotCount) {
  testing::TempDir dir;
  dir.write("v/.ignore", "*.md\n");
  dir.write("v/.git/info/exclude", "*.txt\n");
  EXPECT_EQ(filtered(dir.at("v"), {".hidden.md", "a.md", "b.txt", ".git/config"})->size(), 0u);
}

// A vault given through a symlink uses the rules of the real folder. A missing folder reports
// errno 2, and a path with an embedded NUL reports errno 22.
TEST(FilterIgnoredPaths, TheVaultIsResolvedFirst) {
  testing::TempDir dir;
  dir.write("real/.gitignore", "*.log\n");
  ASSERT_EQ(::symlink(dir.at("real").c_str(), dir.at("link").c_str()), 0);
  EXPECT_EQ(*filtered(dir.at("link"), {"a.log"}), std::vector<std::string>{"a.log"});
  EXPECT_EQ(filtered(dir.at("missing"), {}).message(),
            "folder unavailable: No such file or directory (os error 2)");
  EXPECT_EQ(filtered(std::string("a\0b", 3), {}).message(),
            "folder unavailable: Invalid argument (os error 22)");
}

// Each bad path sits between two good ones, and the call's message is the guard's message, so one
// refused path fails the whole call instead of being skipped.
TEST(FilterIgnoredPaths, ThePathGuardRefusesAndTheFirstFailureEndsTheCall) {
  testing::TempDir dir;
  dir.write("v/.gitignore", "*.log\n");
  const std::pair<std::string, std::string> cases[] = {
      {"", "empty path"},
      {"../x.log", "path traversal blocked"},
      {"a/../../x", "path traversal blocked"},
      {"C:/x.log", "absolute path not allowed"},
      {"/x.log", "unsupported path component"},
      {"C:x.log", "unsupported path component"},
  };
  for (const auto& [path, text] : cases) {
    EXPECT_EQ(filtered(dir.at("v"), {"a.log", path, "b.log"}).message(), text) << path;
  }
}

TEST(FilterIgnoredPaths, RulesThatCannotBeReadFailTheCall) {
  testing::TempDir dir;
  dir.write("v/.gitignore", "*.log\n");
  dir.write("v/locked/.gitignore", "x\n");
  dir.write("v/unreadable/.gitignore", "x\n");
  fs::create_directories(dir.at("v/pipe"));
  ASSERT_EQ(::mkfifo(dir.at("v/pipe/.gitignore").c_str(), 0644), 0);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.at("v").c_str(), 0755);
  ::chmod(dir.at("v/locked").c_str(), 0644);  // names readable, nothing inside reachable
  ::chmod(dir.at("v/unreadable/.gitignore").c_str(), 0);
  const std::string text = testing::as_unprivileged([&] {
    std::string out;
    for (const std::vector<std::string>& paths :
         {std::vector<std::string>{"a.log", "locked/x.md", "../after"},
          std::vector<std::string>{"unreadable/x.md"}, std::vector<std::string>{"pipe/x.md"},
          std::vector<std::string>{"a.log", "locked"}}) {
      auto ignored = filtered(dir.at("v"), paths);
      out += ignored ? "ok:" + std::to_string(ignored->size()) : ignored.message();
      out += "\n";
    }
    return out;
  });
  // The first call fails on locked's rules before the guard reaches "../after". The last call
  // succeeds because naming "locked" itself needs only the root's rules, so only "a.log" is
  // counted.
  EXPECT_EQ(text,
            "ignore rules unavailable: Permission denied (os error 13)\n"
            "ignore rules failed: Permission denied (os error 13)\n"
            "ignore rules failed: not a regular file\n"
            "ok:1\n");
}

TEST(IsPathIgnored, ACacheReadsEachFileOnceAndACallReadsThemAfresh) {
  testing::TempDir dir;
  dir.write("v/.gitignore", "*.log\n");
  // The cache reads .gitignore at its first use and keeps those rules after the file changes.
  // filter_ignored_paths, by contrast, reads the changed file afresh.
  IgnoreRulesCache cache(dir.at("v"));
  EXPECT_TRUE(*is_path_ignored(cache, "a.log"));
  dir.write("v/.gitignore", "*.md\n");
  EXPECT_TRUE(*is_path_ignored(cache, "b.log")) << "the cache keeps the rules it read";
  EXPECT_FALSE(*is_path_ignored(cache, "b.md"));
  EXPECT_EQ(*filtered(dir.at("v"), {"b.log", "b.md"}), std::vector<std::string>{"b.md"});
}

TEST(VaultIgnoredPathsCommand, AnswersThroughTheDispatcher) {
  testing::TempDir dir;
  dir.write("v/.gitignore", "*.log\n");
  fake::FakeApp app;
  // The vault path is serialised through Boost.JSON so that any characters in the temporary path
  // are escaped.
  const std::string vault = boost::json::serialize(boost::json::value(dir.at("v")));
  EXPECT_EQ(testing::text_of(
                testing::call(app, "vault_ignored_paths",
                              R"({"vault":)" + vault + R"(,"paths":["a.md","b.log","b.log"]})")
                    .reply),
            R"(["b.log","b.log"])");
  EXPECT_EQ(testing::error_of(testing::call(app, "vault_ignored_paths",
                                            R"({"vault":)" + vault + R"(,"paths":["../x"]})")
                                  .reply),
            "path traversal blocked");
  // Argument errors name both the argument and the command, whether the value has the wrong type
  // or is missing.
  EXPECT_EQ(testing::error_of(testing::call(app, "vault_ignored_paths",
                                            R"({"vault":)" + vault + R"(,"paths":"a.log"})")
                                  .reply),
            "invalid args `paths` for command `vault_ignored_paths`: invalid type: string "
            "\"a.log\", expected a sequence");
  EXPECT_EQ(testing::error_of(testing::call(app, "vault_ignored_paths", R"({"paths":[]})").reply),
            "invalid args `vault` for command `vault_ignored_paths`: command vault_ignored_paths "
            "missing required key vault");
  EXPECT_EQ(testing::error_of(testing::call(app, "vault_ignored_paths",
                                            R"({"vault":"/no/such/vault","paths":[]})")
                                  .reply),
            "folder unavailable: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvane::vault
