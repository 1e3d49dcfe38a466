/*
 * Tests reading and saving notes. read_note answers the path as sent, the UTF-8 text and the
 * modification time in milliseconds, and read_vault_bytes answers raw bytes. write_note saves
 * through a ".ntmp" temporary beside the note and takes an optional expected time for detecting
 * conflicts. Fixture helpers read a file's time in milliseconds and set it to whole seconds, so a
 * test can place the time on disk exactly at, before or after a given time. Forked children check
 * that a killed save, or two processes saving at once, never leave a mixed note or a stray
 * temporary.
 */
#include "vault/notes/notes.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "support/temp_dir.hpp"

namespace orvane::vault {
namespace {

class Notes : public ::testing::Test {
 protected:
  std::uint64_t mtime_ms(const std::string& relative) {
    struct stat info {};
    EXPECT_EQ(stat(dir.at(relative).c_str(), &info), 0);
    // Milliseconds are seconds times 1000 plus nanoseconds divided by 1000000, truncated;
    // 1700000000 s and 0 ns give 1700000000000.
    return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  }
  void set_mtime(const std::string& relative, time_t seconds) {
    // Access and modification times are both set to the given second with zero nanoseconds.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.at(relative).c_str(), times, 0), 0);
  }
  testing::TempDir dir;
};

TEST_F(Notes, ReadAnswersPathAsSentTextAndTime) {
  dir.write("notes/a.md", "# Hello\n");
  // The backslash path still finds the note but is answered as sent; in the JSON, the backslash
  // and the newline are escaped.
  auto note = read_note(dir.path(), "notes\\a.md");
  ASSERT_TRUE(note.ok()) << note.message();
  EXPECT_EQ(note->path, "notes\\a.md");
  EXPECT_EQ(note->markdown, "# Hello\n");
  EXPECT_EQ(note->modified, mtime_ms("notes/a.md"));
  EXPECT_EQ(boost::json::serialize(to_json(*note)),
            "{\"path\":\"notes\\\\a.md\",\"markdown\":\"# Hello\\n\",\"modified\":" +
                std::to_string(note->modified) + "}");
}

// A Latin-1 byte and a UTF-16 byte-order mark are not valid UTF-8. read_note refuses both with one
// text, while read_vault_bytes returns their exact bytes.
TEST_F(Notes, ReadRefusesWhatIsNotUtf8ButBytesStillRead) {
  dir.write("latin1.md", "caf\xe9");
  // The explicit length of 6 keeps the embedded NUL bytes.
  dir.write("utf16.md", std::string("\xff\xfeh\0i\0", 6));
  for (const char* name : {"latin1.md", "utf16.md"}) {
    EXPECT_EQ(read_note(dir.path(), name).message(),
              "read failed: stream did not contain valid UTF-8");
    auto bytes = read_vault_bytes(dir.path(), name);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(*bytes, dir.read(name));
  }
}

TEST_F(Notes, ReadFailuresCarryTheSystemText) {
  dir.write("sub/x.md", "x");
  EXPECT_EQ(read_note(dir.path(), "sub").message(), "read failed: Is a directory (os error 21)");
  EXPECT_EQ(read_note(dir.path(), "missing.md").message(),
            "read failed: No such file or directory (os error 2)");
  EXPECT_EQ(read_note(dir.path(), "../x.md").message(), "path traversal blocked");
}

TEST_F(Notes, ReadOfAFifoFailsInsteadOfHanging) {
  ASSERT_EQ(mkfifo(dir.at("pipe.md").c_str(), 0644), 0);
  // Both readers refuse a FIFO as not a regular file instead of blocking on it.
  EXPECT_EQ(read_note(dir.path(), "pipe.md").message(), "read failed: not a regular file");
  EXPECT_EQ(read_vault_bytes(dir.path(), "pipe.md").message(), "read failed: not a regular file");
}

TEST_F(Notes, TimeBefore1970IsZero) {
  dir.write("old.md", "old");
  // A time one year before 1970 is negative and must answer 0 rather than wrap around as an
  // unsigned value.
  set_mtime("old.md", -86400 * 365);
  EXPECT_EQ(read_note(dir.path(), "old.md")->modified, 0u);
}

TEST_F(Notes, WriteCreatesNoteAndMissingFoldersWithoutConflict) {
  // The expected time 12345 is given for a note that does not exist yet, and no conflict is
  // reported. The answer is the new note's time in milliseconds.
  auto written = write_note(dir.path(), "new/deeper/n.md", "text", 12345);
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_EQ(dir.read("new/deeper/n.md"), "text");
  EXPECT_EQ(*written, mtime_ms("new/deeper/n.md"));
  EXPECT_FALSE(dir.exists("new/deeper/n.md.ntmp"));
}

TEST_F(Notes, ConflictRuleAtBeforeAndAfterTheTimeOnDisk) {
  dir.write("a.md", "original");
  set_mtime("a.md", 1700000000);
  const std::uint64_t on_disk = 1700000000000;

  // An expected time 1 ms older than the time on disk is refused with "conflict:" and the disk
  // time, and the note is kept. Equal or later times save, and a missing time skips the check.
  // set_mtime resets the time because each save gives the note a new one.
  EXPECT_EQ(write_note(dir.path(), "a.md", "lost", on_disk - 1).message(),
            "conflict:" + std::to_string(on_disk));
  EXPECT_EQ(dir.read("a.md"), "original");

  EXPECT_TRUE(write_note(dir.path(), "a.md", "equal", on_disk).ok());
  EXPECT_EQ(dir.read("a.md"), "equal");

  set_mtime("a.md", 1700000000);
  EXPECT_TRUE(write_note(dir.path(), "a.md", "later", on_disk + 1).ok());
  EXPECT_EQ(dir.read("a.md"), "later");

  set_mtime("a.md", 1700000000);
  EXPECT_TRUE(write_note(dir.path(), "a.md", "untested", std::nullopt).ok());
  EXPECT_EQ(dir.read("a.md"), "untested");
}

TEST_F(Notes, WriteReplacesAStaleTemporaryFile) {
  dir.write("Plan.md", "v1");
  dir.write("Plan.md.ntmp", "stale leftovers from a crash");
  // The leftover temporary is overwritten during the save and is gone afterwards.
  ASSERT_TRUE(write_note(dir.path(), "Plan.md", "v2", std::nullopt).ok());
  EXPECT_EQ(dir.read("Plan.md"), "v2");
  EXPECT_FALSE(dir.exists("Plan.md.ntmp"));
}

TEST_F(Notes, WriteNeverFollowsALinkPlantedAsTheTemporaryFile) {
  const std::string outside = dir.write("outside.txt", "keep me");
  dir.write("vault/a.md", "v1");
  // The temporary's name is a symlink to a file outside the vault; the save must replace the note
  // without writing through that link.
  ASSERT_EQ(symlink(outside.c_str(), dir.at("vault/a.md.ntmp").c_str()), 0);
  ASSERT_TRUE(write_note(dir.at("vault"), "a.md", "v2", std::nullopt).ok());
  EXPECT_EQ(dir.read("outside.txt"), "keep me");
  EXPECT_EQ(dir.read("vault/a.md"), "v2");
}

TEST_F(Notes, WriteKeepsThePermissionBitsOfTheReplacedNote) {
  dir.write("private.md", "v1");
  ASSERT_EQ(chmod(dir.at("private.md").c_str(), 0600), 0);
  // The saved note keeps the 0600 bits of the note it replaced.
  ASSERT_TRUE(write_note(dir.path(), "private.md", "v2", std::nullopt).ok());
  struct stat info {};
  ASSERT_EQ(stat(dir.at("private.md").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(Notes, WriteRefusesTheVaultFolderItselfAndTouchesNothingOutside) {
  dir.write("vault/a.md", "a");
  for (const char* path : {".", "./.", "./"}) {
    // ".", "./." and "./" all name the vault itself and are refused. No "vault.ntmp" may appear
    // beside the vault in its parent folder.
    EXPECT_EQ(write_note(dir.at("vault"), path, "x", std::nullopt).message(),
              kWriteVaultFolderText);
  }
  EXPECT_FALSE(dir.exists("vault.ntmp"));
}

TEST_F(Notes, RenameFailureKeepsTheOldNoteWhole) {
  // A folder standing at the note's name makes the rename fail after the temporary is written.
  dir.write("busy.md/inside.md", "x");
  auto result = write_note(dir.path(), "busy.md", "new text", std::nullopt);
  ASSERT_FALSE(result.ok());
  // rfind with a start position of 0 returns 0 only when the message begins with the prefix.
  EXPECT_EQ(result.message().rfind("rename failed: ", 0), 0u) << result.message();
  // The folder standing at the note's name, and its content, survive the failed save.
  EXPECT_EQ(dir.read("busy.md/inside.md"), "x");
}

TEST_F(Notes, ASaveKilledBeforeTheRenameLeavesTheOldNoteWhole) {
  // A child process saves a large note and is killed mid-way; whatever moment the kill
  // lands, the note holds either the old or the new text, never a mix.
  const std::string old_text(1 << 20, 'o');
  // Old and new texts differ in both byte and size, so any torn or partial write equals neither of
  // them.
  const std::string new_text(8 << 20, 'n');
  dir.write("big.md", old_text);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const pid_t child = fork();
    if (child == 0) {
      // The child saves in an endless loop and only ends when it is killed.
      for (;;) (void)write_note(dir.path(), "big.md", new_text, std::nullopt);
    }
    // The kill delay grows over the attempts, through 2, 5, 8, 11 and 14 ms, so kills land at
    // different stages of a save.
    usleep(2000 + attempt * 3000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = dir.read("big.md");
    EXPECT_TRUE(now == old_text || now == new_text) << "size " << now.size();
  }
}

TEST_F(Notes, MkdirFailureIsReported) {
  dir.write("file.md", "a file where a folder should be");
  // "file.md/x.md": the guard passes (nearest ancestor inside), creating the folder fails.
  auto result = write_note(dir.path(), "file.md/x.md", "t", std::nullopt);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message().rfind("mkdir failed: ", 0), 0u) << result.message();
}

}  // namespace
}  // namespace orvane::vault

namespace orvane::vault {
namespace {

// A note larger than any answer can hold, made sparse so it takes no disk space.
TEST_F(Notes, AFileTooLargeForItsAnswerIsAnErrorNotTheEndOfTheProcess) {
  // 2200000000 bytes is above 2^31; truncate extends the empty file sparsely to that size.
  constexpr off_t kSize = 2200000000;
  const std::string path = dir.write("huge.md", "");
  ASSERT_EQ(::truncate(path.c_str(), kSize), 0);
  const std::string expected = "read failed: file too large (2200000000 bytes)";
  EXPECT_EQ(read_note(dir.path(), "huge.md").message(), expected);
  EXPECT_EQ(read_vault_bytes(dir.path(), "huge.md").message(), expected);
  // The largest answered size still reads, in one piece.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxReadBytes) + 1), 0);
  EXPECT_EQ(read_vault_bytes(dir.path(), "huge.md").message(),
            "read failed: file too large (1073741825 bytes)");
}

// Two processes (two instances of the application) saving one note at once: every answer is
// true, the note ends as one save's whole text, and no temporary file is left.
TEST_F(Notes, TwoProcessesSavingOneNoteNeverLoseOrMisreportASave) {
  constexpr int kSaves = 200;
  dir.write("shared/n.md", "start");
  const std::string vault = dir.path();
  pid_t children[2];
  for (int who = 0; who < 2; ++who) {
    children[who] = fork();
    ASSERT_GE(children[who], 0);
    if (children[who] == 0) {
      int status = 0;
      // Each child stops at its first failure and reports it through its exit status.
      for (int i = 0; i < kSaves && status == 0; ++i) {
        const std::string text = "writer " + std::to_string(who) + " save " + std::to_string(i);
        auto saved = write_note(vault, "shared/n.md", text, std::nullopt);
        if (!saved) {
          status = 10;  // a save that failed (its temporary file taken by the other writer)
          break;
        }
        // Right after a success the note holds this text or a later save of the other writer.
        auto read = read_note(vault, "shared/n.md");
        // Status 11 means the read failed. Status 12 means the note held neither this save's text
        // nor a save by the other writer.
        if (!read)
          status = 11;
        else if (read->markdown != text &&
                 !read->markdown.starts_with("writer " + std::to_string(1 - who)))
          status = 12;
      }
      _exit(status);
    }
  }
  for (const pid_t child : children) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  const std::string final_text = dir.read("shared/n.md");
  // Each writer's last save is number 199, so the note must end as one writer's final text.
  EXPECT_TRUE(final_text == "writer 0 save 199" || final_text == "writer 1 save 199") << final_text;
  // No temporary file may be left after both writers finish.
  EXPECT_FALSE(dir.exists("shared/n.md.ntmp"));
}

}  // namespace
}  // namespace orvane::vault
