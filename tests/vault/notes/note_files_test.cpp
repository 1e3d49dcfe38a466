/*
 * Tests the note-file operations on a vault folder. new_note creates an empty note from a title
 * under the next free name, and rename_note renames a note after a new title in its own folder.
 * move_entry moves a file or folder to a new relative path, and delete_file removes files and
 * links. The lower-level rename_through_temporary and rename_path are checked for their rule
 * against replacing. Each test uses a fresh temporary folder as the vault and compares answers and
 * error texts exactly, including system messages with their errno numbers.
 */
#include "vault/notes/note_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/files.hpp"
#include "support/temp_dir.hpp"
#include "vault/as_nobody.hpp"
#include "vault/notes/rename_path.hpp"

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

// Turns a void result into "ok" or its message, so success and failure compare as one string.
std::string message_of(const Result<void>& result) { return result ? "ok" : result.message(); }

class NoteFiles : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string vault() const { return dir.path(); }
};

// ---- vault_new

TEST_F(NoteFiles, NewAnswersTheNextFreeNameAndCreatesAnEmptyNote) {
  // Three creates with the title "Plan" give "Plan.md", "Plan-2.md" and "Plan-3.md": note numbers
  // start at 2 and use a hyphen, unlike import names, which use a space.
  for (const char* expected : {"Plan.md", "Plan-2.md", "Plan-3.md"}) {
    auto name = new_note(vault(), "Plan");
    ASSERT_TRUE(name.ok()) << name.message();
    EXPECT_EQ(*name, expected);
    EXPECT_TRUE(dir.exists(expected));
    EXPECT_EQ(dir.read(expected), "");
  }
  // Separators become '-', and a blank title gives "Untitled". A title of only dots also gives
  // "Untitled", which is now taken, so it becomes "Untitled-2.md". A trailing slash on the vault
  // path is accepted.
  EXPECT_EQ(*new_note(vault(), "a/b:c"), "a-b-c.md");
  EXPECT_EQ(*new_note(vault(), "   "), "Untitled.md");
  EXPECT_EQ(*new_note(vault(), "..."), "Untitled-2.md");
  EXPECT_EQ(*new_note(vault() + "/", "Hello\tWorld"), "Hello-World.md");
}

TEST_F(NoteFiles, NewRefusesAVaultThatIsNoFolder) {
  dir.write("file.md", "x");
  // A missing path and a regular file are both reported as "vault not found", with the path as
  // given.
  for (const std::string& missing : {dir.at("missing"), dir.at("file.md")}) {
    EXPECT_EQ(new_note(missing, "Plan").message(), "vault not found: " + missing);
  }
}

// Candidates stop at "Plan-9998.md"; with all of them taken, the answer is "too many collisions"
// and 9999 is never made. Freeing 9998 makes it the answer again, and the existing notes are left
// as they were.
TEST_F(NoteFiles, NewTriesCandidatesUpToTheLastAndThenGivesUp) {
  dir.write("Plan.md", "first");
  for (int n = 2; n <= 9998; ++n) dir.write("Plan-" + std::to_string(n) + ".md", "");
  EXPECT_EQ(new_note(vault(), "Plan").message(), "too many collisions");
  EXPECT_FALSE(dir.exists("Plan-9999.md"));
  ASSERT_EQ(unlink(dir.at("Plan-9998.md").c_str()), 0);
  EXPECT_EQ(*new_note(vault(), "Plan"), "Plan-9998.md");
  EXPECT_EQ(dir.read("Plan.md"), "first");
}

TEST_F(NoteFiles, NewNeverCreatesThroughANameThatLooksFree) {
  // A dangling link passes the free test but is something: the create must not follow it
  // out of the vault, and must go on to the next name.
  testing::TempDir outside;
  // "Plan.md" is a dangling symlink to a path outside the vault; afterwards it must still point
  // exactly there.
  ASSERT_EQ(symlink(outside.at("planted.md").c_str(), dir.at("Plan.md").c_str()), 0);
  EXPECT_EQ(*new_note(vault(), "Plan"), "Plan-2.md");
  EXPECT_FALSE(outside.exists("planted.md"));
  EXPECT_EQ(fs::read_symlink(dir.at("Plan.md")), outside.at("planted.md"));
}

// 100 four-byte characters make 400 bytes. The stem is cut to 61 characters (244 bytes), so even
// "-9998.md" (8 bytes) fits within 255, and the answer is 244 + 3 = 247 bytes.
TEST_F(NoteFiles, NewFitsLongTitlesIntoTheSystemsNameLimit) {
  std::string title;
  for (int i = 0; i < 100; ++i) title += "\xF0\x9F\x98\x80";
  auto name = new_note(vault(), title);
  ASSERT_TRUE(name.ok()) << name.message();
  EXPECT_EQ(name->size(), 61 * 4 + 3);
  EXPECT_TRUE(dir.exists(*name));
  // Even the last numbered candidate still fits.
  EXPECT_LE(name->size() - 3 + std::string("-9998.md").size(), 255u);
}

// The test runs as an unprivileged user against a 0555 vault, because root would pass the
// permission check. The create's system error then appears with errno 13.
TEST_F(NoteFiles, NewReportsTheSystemsTextWhenItCannotCreate) {
  if (!testing::can_drop_privileges()) GTEST_SKIP() << "needs root to drop privileges";
  ASSERT_EQ(chmod(vault().c_str(), 0555), 0);
  const std::string answer = testing::run_as_nobody([&] {
    auto name = new_note(vault(), "Plan");
    return name ? *name : name.message();
  });
  EXPECT_EQ(answer, "create failed: Permission denied (os error 13)");
}

// ---- vault_rename

TEST_F(NoteFiles, RenameFollowsTheTitleInTheNotesOwnFolder) {
  dir.write("notes/a.txt", "A");
  dir.write("notes/B.txt", "other B");
  dir.write("notes/plain", "P");
  dir.write("notes/c.md", "C");
  dir.write("x/y/z.md", "Z");
  struct Case {
    const char* path;
    const char* title;
    const char* answer;
    const char* moved;  // where the content is now
  };
  // "a.txt" keeps ".txt" and skips the existing "B.txt" to give "B-2.txt". "plain" has no
  // extension, so it gets ".md". A backslash separates folders and the answer uses '/'. "./"
  // segments are dropped and ':' becomes '-'.
  const Case cases[] = {
      {"notes/a.txt", "B", "notes/B-2.txt", "notes/B-2.txt"},
      {"notes/plain", "B", "notes/B.md", "notes/B.md"},
      {"notes\\c.md", "D", "notes/D.md", "notes/D.md"},
      {"./x/./y/z.md", "Deep: one", "x/y/Deep- one.md", "x/y/Deep- one.md"},
  };
  for (const auto& c : cases) {
    auto answer = rename_note(vault(), c.path, c.title);
    ASSERT_TRUE(answer.ok()) << c.path << ": " << answer.message();
    EXPECT_EQ(*answer, c.answer);
    EXPECT_TRUE(dir.exists(c.moved)) << c.moved;
  }
  // The other note already named "B.txt" keeps its text, and the renamed note holds "A" under
  // "B-2.txt".
  EXPECT_EQ(dir.read("notes/B.txt"), "other B");
  EXPECT_EQ(dir.read("notes/B-2.txt"), "A");
  EXPECT_EQ(entries(dir.at("notes")),
            (std::vector<std::string>{"B-2.txt", "B.md", "B.txt", "D.md"}));
}

// A title that trims to the current stem answers the normalized path. Comparing the inode number
// and change-time nanoseconds shows the file was neither renamed nor otherwise touched.
TEST_F(NoteFiles, RenameToTheNotesOwnNameChangesNothing) {
  dir.write("notes/Plan.md", "keep");
  struct stat before {};
  ASSERT_EQ(stat(dir.at("notes/Plan.md").c_str(), &before), 0);
  EXPECT_EQ(*rename_note(vault(), "notes/Plan.md", "  Plan  "), "notes/Plan.md");
  EXPECT_EQ(*rename_note(vault(), "notes/./Plan.md", "Plan"), "notes/Plan.md");
  struct stat after {};
  ASSERT_EQ(stat(dir.at("notes/Plan.md").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(entries(dir.at("notes")), std::vector<std::string>{"Plan.md"});
}

TEST_F(NoteFiles, RenameSkipsNamesHeldByAnotherLinkOfTheNote) {
  // A hard link is the same file under another name: taking that name would make the
  // rename a no-op, so it is left alone and the next name is used.
  dir.write("a.md", "A");
  ASSERT_EQ(link(dir.at("a.md").c_str(), dir.at("B.md").c_str()), 0);
  // "C.md" is a dangling symlink; it still counts as taken, so the second rename lands on
  // "C-2.md".
  ASSERT_EQ(symlink("nowhere.md", dir.at("C.md").c_str()), 0);
  EXPECT_EQ(*rename_note(vault(), "a.md", "B"), "B-2.md");
  EXPECT_EQ(*rename_note(vault(), "B-2.md", "C"), "C-2.md");
  // The hard link "B.md" stays behind with the note's text, while the note itself ends as
  // "C-2.md".
  EXPECT_EQ(entries(vault()), (std::vector<std::string>{"B.md", "C-2.md", "C.md"}));
  EXPECT_EQ(dir.read("C-2.md"), "A");
}

TEST_F(NoteFiles, RenameFailures) {
  dir.write("a.md", "A");
  // A missing source is reported with the path as sent, a path escaping through ".." is blocked,
  // and an empty path is refused.
  EXPECT_EQ(rename_note(vault(), "notes/missing.md", "B").message(),
            "source not found: notes/missing.md");
  EXPECT_EQ(rename_note(vault(), "../a.md", "B").message(), "path traversal blocked");
  EXPECT_EQ(rename_note(vault(), "", "B").message(), "empty path");
  // The vault folder is not a note, even when the vault is reached through a link.
  testing::TempDir links;
  const std::string linked = links.at("vault");
  ASSERT_EQ(symlink(vault().c_str(), linked.c_str()), 0);
  // Renaming "." in a vault reached through a symlink fails with the system's EINVAL, and the link
  // itself is neither renamed nor replaced.
  EXPECT_EQ(rename_note(linked, ".", "B").message(),
            "rename failed: Invalid argument (os error 22)");
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_EQ(entries(vault()), std::vector<std::string>{"a.md"});
}

// With "B.md" through "B-9998.md" all taken, the rename fails and the note keeps its name and
// text.
TEST_F(NoteFiles, RenameGivesUpAfterTheLastCandidate) {
  dir.write("n/a.md", "A");
  dir.write("n/B.md", "");
  for (int n = 2; n <= 9998; ++n) dir.write("n/B-" + std::to_string(n) + ".md", "");
  EXPECT_EQ(rename_note(vault(), "n/a.md", "B").message(), "too many collisions");
  EXPECT_EQ(dir.read("n/a.md"), "A");
}

// Checks a case-only rename done through an intermediate name. The stale "plan.md.ntmp" keeps its
// content, which shows the helper neither used nor removed that name.
TEST_F(NoteFiles, RenameThroughTemporaryMovesTheFileAndLeavesNoTemporary) {
  dir.write("plan.md", "P");
  dir.write("plan.md.ntmp", "stale");
  // O_PATH opens the folder only as a handle for name-relative calls, and UniqueFd closes it.
  const os::UniqueFd folder(::open(vault().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(rename_through_temporary(folder.get(), "plan.md", "Plan.md"), 0);
  EXPECT_EQ(dir.read("Plan.md"), "P");
  EXPECT_EQ(dir.read("plan.md.ntmp"), "stale");
  EXPECT_EQ(entries(vault()), (std::vector<std::string>{"Plan.md", "plan.md.ntmp"}));
}

// When the final step meets an existing "b.md", the helper answers EEXIST and "a.md" is back under
// its own name, with no leftover entry.
TEST_F(NoteFiles, RenameThroughTemporaryPutsTheFileBackWhenTheLastStepFails) {
  dir.write("a.md", "A");
  dir.write("b.md", "B");
  const os::UniqueFd folder(::open(vault().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(rename_through_temporary(folder.get(), "a.md", "b.md"), EEXIST);
  EXPECT_EQ(dir.read("a.md"), "A");
  EXPECT_EQ(dir.read("b.md"), "B");
  EXPECT_EQ(entries(vault()), (std::vector<std::string>{"a.md", "b.md"}));
}

// rename_path answers an errno value, or 0 on success. An existing file, and even a dangling
// symlink, give EEXIST and are left in place.
TEST_F(NoteFiles, RenamePathNeverReplaces) {
  dir.write("a.md", "A");
  dir.write("b.md", "B");
  ASSERT_EQ(symlink("gone", dir.at("link").c_str()), 0);
  EXPECT_EQ(rename_path(dir.at("a.md"), dir.at("b.md")), EEXIST);
  EXPECT_EQ(rename_path(dir.at("a.md"), dir.at("link")), EEXIST);
  EXPECT_EQ(rename_path(dir.at("a.md"), dir.at("c.md")), 0);
  EXPECT_EQ(dir.read("b.md"), "B");
  EXPECT_EQ(dir.read("c.md"), "A");
}

// ---- vault_move

TEST_F(NoteFiles, MoveCreatesMissingFoldersAndAnswersForwardSlashes) {
  dir.write("x/a.md", "A");
  // The backslash in the destination is read as a separator, and the missing folders "new/deeper"
  // are created.
  EXPECT_EQ(*move_entry(vault(), "x/a.md", "new\\deeper/a.md"), "new/deeper/a.md");
  EXPECT_EQ(dir.read("new/deeper/a.md"), "A");
  EXPECT_FALSE(dir.exists("x/a.md"));
  // Folders move too.
  EXPECT_EQ(*move_entry(vault(), "new", "y/new"), "y/new");
  EXPECT_EQ(dir.read("y/new/deeper/a.md"), "A");
}

// When the destination normalizes to the source, the answer is the destination text exactly as
// sent, backslashes and "." included, and the file stays.
TEST_F(NoteFiles, MoveToItsOwnPathAnswersThePathAsSent) {
  dir.write("notes/a.md", "A");
  EXPECT_EQ(*move_entry(vault(), "notes/a.md", "notes\\.\\a.md"), "notes\\.\\a.md");
  EXPECT_EQ(dir.read("notes/a.md"), "A");
}

TEST_F(NoteFiles, MoveRefusals) {
  dir.write("a.md", "A");
  dir.write("b.md", "B");
  dir.write("file.md", "F");
  struct Case {
    const char* path;
    const char* new_path;
    const char* message;
  };
  // These cases cover an existing destination and a missing source (reported without the path,
  // unlike rename). They also cover a folder chain through a regular file, which fails mkdir with
  // EEXIST (17), and ".", absolute and empty paths. None of them may change the vault.
  const Case cases[] = {
      {"a.md", "b.md", "destination already exists"},
      {"missing.md", "c.md", "source not found"},
      {"a.md", "file.md/sub/a.md", "mkdir failed: File exists (os error 17)"},
      {"../a.md", "c.md", "path traversal blocked"},
      {"a.md", "/c.md", "unsupported path component"},
      {"a.md", "", "empty path"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(move_entry(vault(), c.path, c.new_path).message(), c.message) << c.new_path;
  }
  EXPECT_EQ(entries(vault()), (std::vector<std::string>{"a.md", "b.md", "file.md"}));
  EXPECT_EQ(dir.read("a.md"), "A");
  EXPECT_EQ(dir.read("b.md"), "B");
}

TEST_F(NoteFiles, MoveOfTheVaultFolderIsRefused) {
  testing::TempDir links;
  const std::string linked = links.at("vault");
  ASSERT_EQ(symlink(vault().c_str(), linked.c_str()), 0);
  // Moving "." through a symlinked vault fails with EINVAL, creates nothing inside the vault and
  // leaves the link in place.
  EXPECT_EQ(move_entry(linked, ".", "inside").message(),
            "move failed: Invalid argument (os error 22)");
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_TRUE(entries(vault()).empty());
}

// ---- vault_delete

TEST_F(NoteFiles, DeleteRemovesFilesAndLinksButNoFolders) {
  // delete_file unlinks regular files, even read-only ones, and symlinks without their targets. A
  // folder fails with EISDIR, a missing file with ENOENT, and ".." is blocked.
  dir.write("a.md", "A");
  dir.write("ro/r.md", "R");
  // A read-only file can still be unlinked, because unlinking depends on the folder's permissions,
  // not the file's.
  ASSERT_EQ(chmod(dir.at("ro/r.md").c_str(), 0444), 0);
  dir.write("target.md", "T");
  ASSERT_EQ(symlink("target.md", dir.at("link.md").c_str()), 0);
  dir.write("folder/x.md", "X");

  EXPECT_EQ(message_of(delete_file(vault(), "a.md")), "ok");
  EXPECT_EQ(message_of(delete_file(vault(), "ro\\r.md")), "ok");
  // Only the link is removed; "target.md" keeps its text, as checked below.
  EXPECT_EQ(message_of(delete_file(vault(), "link.md")), "ok");
  EXPECT_EQ(message_of(delete_file(vault(), "folder")),
            "delete failed: Is a directory (os error 21)");
  EXPECT_EQ(message_of(delete_file(vault(), "missing.md")),
            "delete failed: No such file or directory (os error 2)");
  EXPECT_EQ(message_of(delete_file(vault(), "../x")), "path traversal blocked");

  EXPECT_EQ(entries(vault()), (std::vector<std::string>{"folder", "ro", "target.md"}));
  EXPECT_EQ(dir.read("target.md"), "T");
  EXPECT_EQ(dir.read("folder/x.md"), "X");
}

TEST_F(NoteFiles, DeleteOfTheVaultItselfKeepsTheLinkItIsReachedBy) {
  testing::TempDir links;
  const std::string linked = links.at("vault");
  ASSERT_EQ(symlink(vault().c_str(), linked.c_str()), 0);
  // Deleting "." through a symlinked vault fails as a directory, and the link it was reached by is
  // kept.
  EXPECT_EQ(message_of(delete_file(linked, ".")), "delete failed: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_symlink(linked));
}

}  // namespace
}  // namespace orvane::vault
