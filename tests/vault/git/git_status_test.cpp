/*
 * Tests how a vault reads its git status. parse_git_status turns a NUL-separated porcelain stream
 * and the vault's prefix inside the repository into a branch name and a byte-sorted, deduplicated
 * list of changed paths relative to the vault. read_git_status runs git on a real folder and
 * returns the same shape. Fixtures build throwaway repositories through the git helper. Later
 * tests check that reading leaves the index untouched, never starts a configured file-system
 * monitor, ignores inherited GIT_ variables and gives the empty status outside a repository, and
 * that the vault_git_status command answers the status as JSON.
 */
#include "vault/git/git_status.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane::vault {
namespace {

using Paths = std::vector<std::string>;

// git for setting up fixtures, with a fixed identity and branch name.
void git(const std::string& dir, std::vector<std::string> arguments) {
  os::ProcessSpec launch;
  launch.program = "git";
  // The -c options come before -C and the subcommand so they apply to every call, and commits in
  // the fixtures do not depend on the machine's own identity or default branch.
  launch.arguments = {"-c", "user.name=Test",          "-c", "user.email=test@example.com",
                      "-c", "init.defaultBranch=main", "-C", dir};
  for (auto& argument : arguments) launch.arguments.push_back(std::move(argument));
  auto run = os::run_process(launch);
  // An ASSERT in a void helper returns only from the helper, not from the calling test, so the
  // test goes on after a failed setup step.
  ASSERT_TRUE(run.ok()) << run.message();
  ASSERT_TRUE(run->succeeded()) << run->err;
}

// Writes each field followed by a NUL, the layout of git status -z, so the last field also ends in
// one: z({"a", "b"}) is the 4 bytes a, NUL, b, NUL.
std::string z(std::initializer_list<std::string_view> fields) {
  std::string stream;
  for (auto field : fields) {
    stream += field;
    stream += '\0';
  }
  return stream;
}

// Each header is followed by one entry. The expected branch is the local name: the text before
// "...", the text after "No commits yet on " or "Initial commit on ", or a detached "HEAD (no
// branch)" kept whole.
TEST(ParseGitStatus, BranchHeaders) {
  struct Case {
    const char* header;
    const char* branch;
  };
  const Case cases[] = {
      {"## main...origin/main [ahead 2, behind 1]", "main"},
      {"## main", "main"},
      {"## No commits yet on main", "main"},
      {"## Initial commit on trunk", "trunk"},
      {"## No commits yet on fresh...origin/fresh [gone]", "fresh"},
      {"## HEAD (no branch)", "HEAD (no branch)"},
      {"## feature/a.b...up/feature/a.b", "feature/a.b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_git_status(z({c.header, " M a.md"}), "").branch, c.branch) << c.header;
  }
  // Without a "## " field the branch stays empty; only the branch is checked here.
  EXPECT_EQ(parse_git_status(z({" M a.md"}), "").branch, "") << "no header, no branch";
}

TEST(ParseGitStatus, EntriesRenamesAndThePrefix) {
  // What git writes for a vault that is the folder notes/ of a repository.
  const std::string stream = z({
      "## main...origin/main",
      " M notes/changed.md",
      "A  notes/with space & 'quotes'.md",
      "R  notes/new name.md",
      "notes/old name.md",  // a rename inside the vault
      "R  notes/b.md",
      "docs/b.md",  // moved in from outside
      "RM docs/out.md",
      "notes/left.md",  // moved out of the vault
      "C  notes/copy.md",
      "notes/changed.md",  // a copy, its source listed again
      " D notes/K\xC3\xB6ln \xE2\x80\x94 caf\xC3\xA9.md",
      "?? notes/untracked/",
      "?? notes/new.md",
      "?? notes/new.md",     // repeated
      " M README.md",        // outside the vault
      "?? notesX/other.md",  // shares the prefix's letters only
      "??",                  // too short to be an entry
      "",
  });
  auto status = parse_git_status(stream, "notes/");
  EXPECT_EQ(status.branch, "main");
  // Ordering is by bytes, so the name that starts with a capital letter comes before "b.md".
  EXPECT_EQ(status.changed, (Paths{"K\xC3\xB6ln \xE2\x80\x94 caf\xC3\xA9.md", "b.md", "changed.md",
                                   "copy.md", "left.md", "new name.md", "new.md", "old name.md",
                                   "untracked/", "with space & 'quotes'.md"}));
}

TEST(ParseGitStatus, TopLevelVaultTakesEverythingAndInvalidBytesAreReplaced) {
  // With an empty prefix every path counts, and "d.md" is read as the source of the rename of
  // c.md. The byte \xFF is not valid UTF-8 and is expected to come back as the three-byte sequence
  // shown.
  auto status = parse_git_status(z({"## main", "?? b\xFF.md", " M a.md", "R  c.md", "d.md"}), "");
  EXPECT_EQ(status.changed, (Paths{"a.md", "b\xEF\xBF\xBD.md", "c.md", "d.md"}));
}

TEST(ParseGitStatus, ARenameAtTheEndWithoutItsSourceIsKept) {
  // A rename in the last field has no source field after it, and the entry itself is still
  // reported rather than dropped.
  EXPECT_EQ(parse_git_status(z({"R  a.md"}), "").changed, Paths{"a.md"});
}

class GitRepo : public ::testing::Test {
 protected:
  void SetUp() override {
    git(dir.path(), {"init", "-q"});
    dir.write(".gitignore", "*.log\n");
    dir.write("a.md", "one");
    dir.write("b.md", "two");
    dir.write("notes/n.md", "note");
    dir.write("docs/moved.md", "moving in");
    git(dir.path(), {"add", "."});
    git(dir.path(), {"commit", "-q", "-m", "start"});
  }
  testing::TempDir dir;
};

// Expected: a modified file, a staged new file and an untracked file, plus the untracked folder as
// the single entry "sub/". The ignored debug.log is absent.
TEST_F(GitRepo, ModifiedAddedUntrackedAndIgnored) {
  dir.write("a.md", "changed");
  dir.write("c.md", "added");
  git(dir.path(), {"add", "c.md"});
  dir.write("d.md", "untracked");
  dir.write("sub/x.md", "in an untracked folder");
  dir.write("debug.log", "ignored");
  auto status = read_git_status(dir.path());
  EXPECT_EQ(status.branch, "main");
  EXPECT_EQ(status.changed, (Paths{"a.md", "c.md", "d.md", "sub/"}));
}

// Only the notes folder is read. The move from docs reports just its destination, moved.md. The
// move inside notes reports both n.md and renamed.md. The change to a.md outside is not reported.
TEST_F(GitRepo, AVaultInsideTheRepositorySeesOnlyItsOwnFolder) {
  git(dir.path(), {"mv", "docs/moved.md", "notes/moved.md"});
  git(dir.path(), {"mv", "notes/n.md", "notes/renamed.md"});
  dir.write("a.md", "changed outside the vault");
  auto status = read_git_status(dir.at("notes"));
  EXPECT_EQ(status.branch, "main");
  EXPECT_EQ(status.changed, (Paths{"moved.md", "n.md", "renamed.md"}));
}

// The index's modification time must match to the nanosecond, and no index.lock may be left
// behind. A plain status may rewrite the index to refresh its cached file data.
TEST_F(GitRepo, ReadingWritesNothingIntoTheRepository) {
  dir.write("a.md", "changed");
  struct stat before {};
  ASSERT_EQ(::stat(dir.at(".git/index").c_str(), &before), 0);
  (void)read_git_status(dir.path());
  struct stat after {};
  ASSERT_EQ(::stat(dir.at(".git/index").c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << "git refreshed the index";
  EXPECT_FALSE(dir.exists(".git/index.lock"));
}

TEST_F(GitRepo, AFileSystemMonitorSetByTheRepositoryNeverRuns) {
  const std::string marker = dir.at("monitor-ran");
  // The monitor script creates a marker file and exits 1. The plain status below proves git
  // honours it. Once the marker is removed, read_git_status must not recreate it, and it must
  // report monitor.sh as the only untracked file.
  dir.write("monitor.sh", "#!/bin/sh\ntouch '" + marker + "'\nexit 1\n");
  ASSERT_EQ(::chmod(dir.at("monitor.sh").c_str(), 0755), 0);
  git(dir.path(), {"config", "core.fsmonitor", dir.at("monitor.sh")});
  // The fixture works: a plain git status does start the program.
  git(dir.path(), {"status", "--porcelain"});
  ASSERT_TRUE(dir.exists("monitor-ran")) << "git did not honour core.fsmonitor";
  ::unlink(marker.c_str());

  auto status = read_git_status(dir.path());
  EXPECT_FALSE(dir.exists("monitor-ran"));
  EXPECT_EQ(status.branch, "main");
  EXPECT_EQ(status.changed, Paths{"monitor.sh"});
}

// The variables point git at another repository. If they were passed on, the status would describe
// that repository and its elsewhere.md instead of a.md. They are removed right after the call,
// before any check, so later tests run without them.
TEST_F(GitRepo, InheritedRepositoryVariablesAreIgnored) {
  testing::TempDir other;
  git(other.path(), {"init", "-q"});
  other.write("elsewhere.md", "x");
  ::setenv("GIT_DIR", other.at(".git").c_str(), 1);
  ::setenv("GIT_WORK_TREE", other.path().c_str(), 1);
  ::setenv("GIT_INDEX_FILE", other.at(".git/index").c_str(), 1);
  dir.write("a.md", "changed");
  auto status = read_git_status(dir.path());
  ::unsetenv("GIT_DIR");
  ::unsetenv("GIT_WORK_TREE");
  ::unsetenv("GIT_INDEX_FILE");
  EXPECT_EQ(status.changed, Paths{"a.md"});
}

TEST(ReadGitStatus, ARepositoryWithoutCommitsNamesItsBranch) {
  testing::TempDir dir;
  // The branch set with -b is expected even though no commit exists yet.
  git(dir.path(), {"init", "-q", "-b", "first"});
  dir.write("draft.md", "x");
  auto status = read_git_status(dir.path());
  EXPECT_EQ(status.branch, "first");
  EXPECT_EQ(status.changed, Paths{"draft.md"});
}

TEST(ReadGitStatus, AnythingButARepositoryFolderGivesTheEmptyStatus) {
  testing::TempDir dir;
  dir.write("plain.md", "x");
  // The tests run inside the project's own repository: an empty or relative vault must not
  // report it.
  for (const std::string& vault : {dir.path(), dir.at("plain.md"), dir.at("missing"), std::string(),
                                   std::string("."), std::string("src")}) {
    auto status = read_git_status(vault);
    EXPECT_EQ(status.branch, "") << vault;
    EXPECT_TRUE(status.changed.empty()) << vault;
  }
}

// The reply is JSON with "branch" and "changed". It is empty before git init and lists the
// untracked n.md after it. A non-string vault gives the argument error text shown.
TEST(GitStatusCommand, AnswersTheStatusAsJson) {
  testing::TempDir dir;
  fake::FakeApp app;
  const auto args = boost::json::serialize(boost::json::object{{"vault", dir.path()}});
  EXPECT_EQ(testing::text_of(testing::call(app, "vault_git_status", args).reply),
            R"({"branch":"","changed":[]})");

  git(dir.path(), {"init", "-q", "-b", "main"});
  dir.write("n.md", "x");
  EXPECT_EQ(testing::text_of(testing::call(app, "vault_git_status", args).reply),
            R"({"branch":"main","changed":["n.md"]})");

  EXPECT_EQ(testing::error_of(testing::call(app, "vault_git_status", R"({"vault":3})").reply),
            "invalid args `vault` for command `vault_git_status`: invalid type: integer `3`, "
            "expected a string");
}

}  // namespace
}  // namespace orvane::vault
