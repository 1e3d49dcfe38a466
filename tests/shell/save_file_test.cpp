/*
 * Checks the save_file command through the fake app. A call with a path and an array of byte
 * values writes exactly those bytes over the file and replies "null". A failed write comes back as
 * error text holding the system's message. Bytes that are out of range or absent are refused
 * before any file is made.
 */
#include <gtest/gtest.h>

#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::error_of;
using testing::text_of;

// Builds the JSON text the command receives: an object holding the path and the bytes array.
std::string save_args(const std::string& path, const boost::json::array& bytes) {
  return boost::json::serialize(boost::json::object{{"path", path}, {"bytes", bytes}});
}

TEST(SaveFile, WritesEveryByteValueAndReplacesLongerContent) {
  testing::TempDir dir;
  fake::FakeApp app;
  // The file starts with 1000 bytes, more than the 256 written, so a write that overlaid the start
  // without truncating would leave 744 extra 'z' bytes and fail the comparison.
  const std::string path = dir.write("export.bin", std::string(1000, 'z'));
  boost::json::array bytes;
  std::string expected;
  // Each value from 0 to 255 appears once, including zero and the high bytes; the cast to char
  // turns 255 into the byte 0xFF.
  for (int value = 0; value < 256; ++value) {
    bytes.push_back(value);
    expected += static_cast<char>(value);
  }
  EXPECT_EQ(text_of(call(app, "save_file", save_args(path, bytes)).reply), "null");
  EXPECT_EQ(dir.read("export.bin"), expected);
}

TEST(SaveFile, EmptyBytesCreateOrEmptyTheFile) {
  testing::TempDir dir;
  fake::FakeApp app;
  EXPECT_EQ(text_of(call(app, "save_file", save_args(dir.at("new.md"), {})).reply), "null");
  EXPECT_TRUE(dir.exists("new.md"));
  EXPECT_EQ(dir.read("new.md"), "");
  dir.write("old.md", "old");
  EXPECT_EQ(text_of(call(app, "save_file", save_args(dir.at("old.md"), {})).reply), "null");
  EXPECT_EQ(dir.read("old.md"), "");
}

TEST(SaveFile, FailuresCarryTheSystemText) {
  testing::TempDir dir;
  fake::FakeApp app;
  EXPECT_EQ(error_of(call(app, "save_file", save_args(dir.at("no/such/folder/x.md"), {1})).reply),
            "write failed: No such file or directory (os error 2)");
  EXPECT_FALSE(dir.exists("no"));  // no folder is made for the user's path
  // Passing the temp folder itself as the path makes the write land on a directory.
  EXPECT_EQ(error_of(call(app, "save_file", save_args(dir.path(), {1})).reply),
            "write failed: Is a directory (os error 21)");
}

TEST(SaveFile, BadBytesAreRefusedBeforeAnythingIsWritten) {
  testing::TempDir dir;
  fake::FakeApp app;
  // 256 is one past the largest byte value, so the whole array is refused even though the 1 before
  // it is valid.
  EXPECT_EQ(error_of(call(app, "save_file", save_args(dir.at("x.md"), {1, 256})).reply),
            "invalid args `bytes` for command `save_file`: invalid value: integer `256`, "
            "expected u8");
  EXPECT_EQ(error_of(call(app, "save_file",
                          boost::json::serialize(boost::json::object{{"path", dir.at("x.md")}}))
                         .reply),
            "invalid args `bytes` for command `save_file`: command save_file missing required key "
            "bytes");
  // Neither refused call creates x.md, so the arguments are checked before any file is opened.
  EXPECT_FALSE(dir.exists("x.md"));
}

}  // namespace
}  // namespace orvane
