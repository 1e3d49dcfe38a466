/*
 * Checks WorkFolder, a scratch folder that is created with owner-only access beneath a path whose
 * missing parents it also creates, and that is removed with all its contents when the object
 * leaves scope. The tests plant nested folders, symbolic links, a fifo and names that already
 * exist. They confirm that creation refuses any existing entry, that reads and writes inside the
 * folder never pass through a link, and that only regular files are read. Each test works under
 * its own TempDir.
 */
#include "shell/work_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace orvane::shell {
namespace {

TEST(WorkFolder, IsPrivateAndGoesWithEverythingInIt) {
  testing::TempDir dir;
  const std::string outside = dir.write("outside/keep.txt", "keep");
  {
    auto work = WorkFolder::create(dir.at("missing/parent/work"));
    ASSERT_TRUE(work) << work.message();
    struct stat info {};
    ASSERT_EQ(::stat(work->path().c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared: read,
    // write and search for the owner, and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_TRUE(work->write_file("input.md", "# note"));
    EXPECT_EQ(dir.read("missing/parent/work/input.md"), "# note");
    // What the converter leaves: nested folders, and links that must not be followed.
    dir.write("missing/parent/work/sub/deeper/file", "x");
    // This link points to a folder outside the work folder, so a removal that followed links would
    // delete outside/keep.txt; the last check of the test shows that file survives.
    ASSERT_EQ(::symlink(dir.at("outside").c_str(), work->at("link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), work->at("sub/link-to-file").c_str()), 0);
  }
  // The work folder is gone, but the parents that create made stay behind, and the file that both
  // links point to is untouched.
  EXPECT_FALSE(dir.exists("missing/parent/work"));
  EXPECT_TRUE(dir.exists("missing/parent"));
  EXPECT_EQ(dir.read("outside/keep.txt"), "keep");
}

TEST(WorkFolder, IsRefusedWhenAnythingHoldsItsName) {
  testing::TempDir dir;
  dir.write("planted/file", "theirs");
  ASSERT_EQ(::symlink(dir.at("target").c_str(), dir.at("link").c_str()), 0);
  // A real folder holding a file and a dangling link are both refused with "File exists" rather
  // than reused or followed.
  for (const char* name : {"planted", "link"}) {
    SCOPED_TRACE(name);
    auto work = WorkFolder::create(dir.at(name));
    ASSERT_FALSE(work);
    EXPECT_EQ(work.message(), "File exists (os error 17)");
  }
  // Neither the planted folder nor the link's target was touched.
  EXPECT_EQ(dir.read("planted/file"), "theirs");
  // Had create followed the dangling link, a folder named target would now exist.
  EXPECT_FALSE(dir.exists("target"));
  EXPECT_TRUE(dir.exists("link"));
}

TEST(WorkFolder, FilesAreNeverReachedThroughALink) {
  testing::TempDir dir;
  const std::string outside = dir.write("outside.txt", "secret");
  auto work = WorkFolder::create(dir.at("work"));
  ASSERT_TRUE(work);
  ASSERT_EQ(::symlink(outside.c_str(), work->at("linked").c_str()), 0);

  // Both calls refuse the link itself: reading fails with the symbolic-link error and writing
  // fails with "File exists", so the outside file keeps its text.
  auto read = work->read_file("linked");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.message(), "Too many levels of symbolic links (os error 40)");
  auto wrote = work->write_file("linked", "overwritten");
  ASSERT_FALSE(wrote);
  EXPECT_EQ(wrote.message(), "File exists (os error 17)");
  EXPECT_EQ(dir.read("outside.txt"), "secret");
}

TEST(WorkFolder, OnlyRegularFilesAreRead) {
  testing::TempDir dir;
  auto work = WorkFolder::create(dir.at("work"));
  ASSERT_TRUE(work);
  ASSERT_EQ(::mkdir(work->at("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(work->at("fifo").c_str(), 0600), 0);
  EXPECT_EQ(work->read_file("folder").message(), "Is a directory (os error 21)");
  // A fifo is refused by a file-type check rather than by an OS error, so its message carries no
  // error number.
  EXPECT_EQ(work->read_file("fifo").message(), "not a regular file");
  EXPECT_EQ(work->read_file("absent").message(), "No such file or directory (os error 2)");
  // An empty file reads back as an empty string, not as a failure.
  ASSERT_TRUE(work->write_file("empty", ""));
  EXPECT_EQ(work->read_file("empty").value(), "");
}

}  // namespace
}  // namespace orvane::shell
