/*
 * Tests import_file, which copies a source path or local file URL into the vault's root folder and
 * answers the name it used or an error text. Each test builds files under two temporary folders:
 * one holds the vault subfolder and the other holds the sources. Other tests call
 * copy_regular_file directly to check that it never replaces an existing destination and leaves no
 * file after a failed write.
 */
#include "vault/notes/import.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace orvane::vault {
namespace {

namespace fs = std::filesystem;

// Collects only the names of the folder's direct entries and sorts them, so comparisons do not
// depend on directory iteration order.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Import : public ::testing::Test {
 protected:
  // The vault is the subfolder "vault" of vault_dir, so it can start out absent, as the first test
  // needs.
  std::string vault() const { return vault_dir.at("vault"); }
  // Prefixing errors with "error:" lets one string comparison check a name or a failure, and keeps
  // an error message from ever equalling a file name.
  std::string answer(const std::string& src) {
    auto name = import_file(vault(), src);
    return name ? *name : "error:" + name.message();
  }
  testing::TempDir vault_dir;
  testing::TempDir source_dir;
};

// Two imports of one source answer the base name and then "report 2.pdf". Both copies must carry
// the source's bytes, its 0640 mode and its modification time to the nanosecond.
TEST_F(Import, CopiesUnderTheNextFreeNameKeepingTimeAndMode) {
  const std::string source = source_dir.write("report.pdf", "PDF bytes");
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);
  // utimensat takes access time first and modification time second; only the second is asserted
  // below.
  const struct timespec times[2] = {{1000000000, 250000000}, {1000000001, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  // The vault folder does not exist yet and is created first.
  EXPECT_EQ(answer(source), "report.pdf");
  EXPECT_EQ(answer(source), "report 2.pdf");
  EXPECT_EQ(entries(vault()), (std::vector<std::string>{"report 2.pdf", "report.pdf"}));
  for (const char* name : {"report.pdf", "report 2.pdf"}) {
    const std::string copy = vault() + "/" + name;
    EXPECT_EQ(testing::read_file(copy), "PDF bytes");
    struct stat info {};
    ASSERT_EQ(stat(copy.c_str(), &info), 0);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000001);
    EXPECT_EQ(info.st_mtim.tv_nsec, 500000000);
  }
  // The number goes before the last dot, so "archive.tar.gz" becomes "archive.tar 2.gz". A name
  // starting with a dot, or with no dot, gets the number at its end.
  EXPECT_EQ(answer(source_dir.write("archive.tar.gz", "z")), "archive.tar.gz");
  EXPECT_EQ(answer(source_dir.at("archive.tar.gz")), "archive.tar 2.gz");
  EXPECT_EQ(answer(source_dir.write(".gitignore", "g")), ".gitignore");
  EXPECT_EQ(answer(source_dir.at(".gitignore")), ".gitignore 2");
  EXPECT_EQ(answer(source_dir.write("notes", "n")), "notes");
  EXPECT_EQ(answer(source_dir.at("notes")), "notes 2");
}

// A source that is already a file in the vault root answers its own name and makes no copy, even
// when spelled with "./".
TEST_F(Import, AFileAlreadyAtTheRootAnswersItsNameWithoutCopying) {
  vault_dir.write("vault/a.md", "A");
  EXPECT_EQ(answer(vault() + "/a.md"), "a.md");
  EXPECT_EQ(answer(vault() + "/./a.md"), "a.md");
  EXPECT_EQ(entries(vault()), std::vector<std::string>{"a.md"});
}

// Percent-escapes are decoded, so "%20" gives a space. An empty host and "localhost" are both
// accepted, and the second import collides and becomes "a b 2.md".
TEST_F(Import, FileUrlsNameLocalFiles) {
  source_dir.write("a b.md", "spaced");
  const std::string url = "file://" + source_dir.path() + "/a%20b.md";
  EXPECT_EQ(answer(url), "a b.md");
  EXPECT_EQ(testing::read_file(vault() + "/a b.md"), "spaced");
  EXPECT_EQ(answer("file://localhost" + source_dir.path() + "/a%20b.md"), "a b 2.md");

  // Each refusal has its own text: another host, an encoded NUL, a raw space (reported by byte
  // offset), another scheme, and an upper-case "FILE" scheme, which counts as an unsupported
  // source rather than a bad file URL.
  const std::pair<std::string, std::string> refusals[] = {
      {"file://server/tmp/a.md", "error:bad file url: file://server/tmp/a.md"},
      {"file:///tmp/a%00b", "error:bad file url: file:///tmp/a%00b"},
      {"file:///a b.md", "error:bad file url: invalid URL syntax at byte offset 9"},
      {"https://example.com/a.md",
       "error:unsupported source (https://example.com/a.md) \u2014 copy the file into the app's "
       "folder instead"},
      {"FILE:///tmp/x",
       "error:unsupported source (FILE:///tmp/x) \u2014 copy the file into the app's folder "
       "instead"},
  };
  for (const auto& [src, expected] : refusals) EXPECT_EQ(answer(src), expected);
}

TEST_F(Import, SourceRefusals) {
  fs::create_directories(source_dir.at("folder"));
  source_dir.write("back\\slash.md", "b");
  source_dir.write("bad\xFF.md", "b");
  // The last case passes an explicit length of 17, so the string keeps its embedded NUL and the
  // ".md" after it.
  const std::pair<std::string, std::string> cases[] = {
      {source_dir.at("missing.md"), "error:source not found: " + source_dir.at("missing.md")},
      {"/", "error:bad source path"},
      {source_dir.at("folder/.."), "error:bad source path"},
      {source_dir.at("back\\slash.md"), "error:bad source path"},
      {source_dir.at("bad\xFF.md"), "error:bad source path"},
      {source_dir.at("folder"), "error:copy failed: not a regular file"},
      {std::string("/etc/hostname\0.md", 17), "error:bad source path"},
  };
  for (const auto& [src, expected] : cases) EXPECT_EQ(answer(src), expected) << src;
  // None of the refused sources may leave anything in the vault.
  EXPECT_TRUE(entries(vault()).empty());
}

// A blocking open of a FIFO with no writer waits, so passing here shows the source is rejected
// without such a wait.
TEST_F(Import, AFifoFailsWithoutWaitingOrLeavingAFile) {
  ASSERT_EQ(mkfifo(source_dir.at("pipe").c_str(), 0644), 0);
  EXPECT_EQ(answer(source_dir.at("pipe")), "error:copy failed: not a regular file");
  EXPECT_TRUE(entries(vault()).empty());
}

// Candidates run from the base name through "r 998.txt"; with all of them taken, the import fails
// instead of trying 999.
TEST_F(Import, GivesUpAfterTheLastCandidate) {
  const std::string source = source_dir.write("r.txt", "new");
  vault_dir.write("vault/r.txt", "old");
  for (int n = 2; n <= 998; ++n) vault_dir.write("vault/r " + std::to_string(n) + ".txt", "old");
  EXPECT_EQ(answer(source), "error:too many copies of that file");
  EXPECT_FALSE(vault_dir.exists("vault/r 999.txt"));
}

// The vault holds a symlink named "a.md" that points outside it. The first candidate is refused
// with an error, not skipped, and nothing is written at the link's target.
TEST_F(Import, ACandidateMustPassThePathGuard) {
  testing::TempDir outside;
  const std::string source = source_dir.write("a.md", "A");
  fs::create_directories(vault());
  ASSERT_EQ(symlink(outside.at("a.md").c_str(), (vault() + "/a.md").c_str()), 0);
  EXPECT_EQ(answer(source), "error:path escapes vault");
  EXPECT_FALSE(outside.exists("a.md"));
}

// Copying onto an existing file reports destination_taken and leaves the old content in place.
TEST_F(Import, CopyNeverReplacesAFileThatAppearedAtTheDestination) {
  const std::string source = source_dir.write("a.md", "new");
  const std::string taken = vault_dir.write("taken.md", "old");
  auto copied = copy_regular_file(source, taken);
  EXPECT_EQ(copied.outcome, CopyOutcome::destination_taken);
  EXPECT_EQ(testing::read_file(taken), "old");
}

TEST_F(Import, AFailedCopyLeavesNothingBehind) {
  // A file-size limit makes the copy fail part-way, in a child so the limit stays there.
  const std::string source = source_dir.write("big.md", std::string(100000, 'x'));
  const std::string destination = vault_dir.at("big.md");
  const pid_t child = fork();
  if (child == 0) {
    // SIGXFSZ would kill the child by default; ignoring it makes the oversized write fail with
    // EFBIG (27) instead.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits of 4096 bytes sit far below the 100000-byte source, so the copy fails
    // part-way.
    const struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto copied = copy_regular_file(source, destination);
    const bool as_expected =
        copied.outcome == CopyOutcome::failed && copied.error == "File too large (os error 27)";
    // The child reports only through its exit status, and _exit skips the test framework's exit
    // handlers.
    _exit(as_expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // After the failed copy, nothing may remain at the destination, not even a partial file.
  EXPECT_FALSE(vault_dir.exists("big.md"));
}

}  // namespace
}  // namespace orvane::vault
