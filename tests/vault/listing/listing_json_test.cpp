// The listing's JSON text against the same answer built as a Boost.JSON value tree and
// serialised, which is how the answer was written before it was streamed: the two must agree
// to the byte, on listings from disk and on every byte a name can hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/json.hpp>
#include <cstdint>
#include <string>

#include "common/json_text.hpp"
#include "support/temp_dir.hpp"
#include "vault/listing/listing.hpp"

namespace orvane::vault {
namespace {

// Builds the expected answer as a value tree with keys inserted in the order files, unreadable,
// caseSensitive, rootReadable. boost::json::object keeps insertion order, so the serialised key
// order is fixed. An unset case_sensitive becomes JSON null.
std::string reference_text(const VaultListing& listing) {
  boost::json::array files;
  for (const auto& file : listing.files) {
    boost::json::object entry;
    entry.emplace("path", file.path);
    entry.emplace("title", file.title());
    entry.emplace("modified", file.modified);
    entry.emplace("size", file.size);
    entry.emplace("ignored", file.ignored);
    files.emplace_back(std::move(entry));
  }
  boost::json::array unreadable;
  for (const auto& path : listing.unreadable) unreadable.emplace_back(path);
  boost::json::object object;
  object.emplace("files", std::move(files));
  object.emplace("unreadable", std::move(unreadable));
  if (listing.case_sensitive) {
    object.emplace("caseSensitive", *listing.case_sensitive);
  } else {
    object.emplace("caseSensitive", nullptr);
  }
  object.emplace("rootReadable", listing.root_readable);
  return boost::json::serialize(object);
}

// Every byte from 0 to 255 is placed between 'a' and 'z' so that each escape is checked in
// context. json_string_bound must never fall below the actual output size.
TEST(JsonText, EveryByteIsWrittenAsTheSerializerWritesIt) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text = std::string("a") + static_cast<char>(byte) + "z";
    std::string ours;
    append_json_string(ours, text);
    EXPECT_EQ(ours, boost::json::serialize(boost::json::value(text))) << "byte " << byte;
    EXPECT_LE(ours.size(), json_string_bound(text.size()));
  }
  // This mixes bytes that have short escapes with other control bytes, DEL and '/', all in one
  // string.
  const std::string all_controls = "\x01\x1f\"\\\b\f\n\r\t\x7f/";
  std::string ours;
  append_json_string(ours, all_controls);
  EXPECT_EQ(ours, boost::json::serialize(boost::json::value(all_controls)));
  // The sized form writes exactly what it sized, and the same bytes as the appending one.
  for (const std::string& text : {all_controls, std::string(), std::string("K\xC3\xB6ln \xFF")}) {
    // The buffer is prefilled with '?' so any byte left unwritten shows. The returned pointer must
    // land exactly on the end of the sized buffer.
    std::string sized(json_string_size(text), '?');
    EXPECT_EQ(write_json_string(sized.data(), text), sized.data() + sized.size());
    std::string appended;
    append_json_string(appended, text);
    EXPECT_EQ(sized, appended);
  }
  // The numbers cover zero, one digit, thirteen digits and the twenty digits of UINT64_MAX.
  for (const std::uint64_t number :
       {std::uint64_t{0}, std::uint64_t{9}, std::uint64_t{4102444800123}, UINT64_MAX}) {
    std::string written;
    append_json_number(written, number);
    EXPECT_EQ(written, boost::json::serialize(boost::json::value(number)));
    std::string sized(json_number_size(number), '?');
    EXPECT_EQ(write_json_number(sized.data(), number), sized.data() + sized.size());
    EXPECT_EQ(sized, written);
  }
}

TEST(ListingJsonText, MatchesTheValueTreeForEveryShapeOfListing) {
  std::string every_byte;
  for (int byte = 1; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
  VaultListing full;
  full.files = {
      {"a.md", 0, 0, false},
      {"say \"hi\"/quo\"te.md", 1, 2, true},
      {"tab\there/new\nline.md", 4102444800123, UINT64_MAX, false},
      {"K\xC3\xB6ln/\xE6\x97\xA5\xE8\xAE\xB0 \xF0\x9F\x93\x9D.md", UINT64_MAX, 7, true},
      {"bad\xFF/x.md", 3, 3, false},
      {"name/bad\xFF.md", 3, 3, false},  // titled "Untitled"
      {"ends/in/", 3, 3, false},         // titled "Untitled"
      {every_byte, 5, 5, false},
  };
  // The title is the last path component. An invalid byte only in a folder name leaves the title
  // intact, while an invalid byte in the last component, or a path ending in '/', gives
  // "Untitled".
  EXPECT_EQ(full.files[1].title(), "quo\"te.md");
  EXPECT_EQ(full.files[4].title(), "x.md");
  EXPECT_EQ(full.files[5].title(), "Untitled");
  EXPECT_EQ(full.files[6].title(), "Untitled");
  full.unreadable = {"", "back\\slash.md", "ctl\x01\x1f", every_byte};
  full.root_readable = false;
  // All three states are tried, including an unset value written as null.
  for (const std::optional<bool> case_sensitive :
       {std::optional<bool>{}, std::optional<bool>{true}, std::optional<bool>{false}}) {
    full.case_sensitive = case_sensitive;
    EXPECT_EQ(to_json_text(full), reference_text(full));
  }
  // A default listing, first with and then without a readable root, checks the empty arrays and
  // both boolean values.
  VaultListing empty;
  EXPECT_EQ(to_json_text(empty), reference_text(empty));
  empty.root_readable = true;
  EXPECT_EQ(to_json_text(empty), reference_text(empty));
}

// A listing large enough to be written by several threads at once: the slices must meet at
// their seams (a ',' before every record but the first) and every record keep its bytes.
TEST(ListingJsonText, MatchesTheValueTreeWhenWrittenInParallelSlices) {
  const std::string names[] = {"a.md",
                               "say \"hi\"/quo\"te.md",
                               "tab\there/new\nline.md",
                               "K\xC3\xB6ln/\xE6\x97\xA5\xE8\xAE\xB0 \xF0\x9F\x93\x9D.md",
                               "name/bad\xFF.md",
                               "back\\slash\x01\x1f.md"};
  // The three counts give records that do not divide evenly, so slice boundaries fall in different
  // places.
  for (const std::size_t count : {std::size_t{8191}, std::size_t{16384}, std::size_t{70001}}) {
    VaultListing listing;
    for (std::size_t i = 0; i < count; ++i) {
      // A numeric suffix keeps every name unique. The second field grows in steps of 1000003 so
      // numbers of many widths appear, every seventh record carries UINT64_MAX, and every third is
      // flagged.
      listing.files.push_back({names[i % std::size(names)] + std::to_string(i), i * 1000003,
                               i % 7 == 0 ? UINT64_MAX : i, i % 3 == 0});
    }
    listing.unreadable = {"x\"y"};
    listing.case_sensitive = true;
    EXPECT_EQ(to_json_text(listing), reference_text(listing)) << count << " records";
  }
}

TEST(ListingJsonText, MatchesTheValueTreeOnAVaultOnDisk) {
  testing::TempDir dir;
  dir.write("v/plain.md", "1");
  dir.write("v/say \"hi\".md", "12");
  dir.write("v/tab\tand\nnewline.md", "123");
  dir.write("v/ctl\x01\x1f.md", "1234");
  dir.write("v/K\xC3\xB6ln/\xE6\x97\xA5\xE8\xAE\xB0 \xF0\x9F\x93\x9D.md", "12345");
  dir.write("v/back\\slash.md", "x");  // unreadable: no page path names it
  dir.write("v/build/out.md", "x");
  dir.write("v/.gitignore", "build/\n");
  dir.write("v/deep/er/est/n.txt", "x");
  WalkSettings settings;
  // Home and XDG config point at folders that do not exist, so no per-user files on the test
  // machine feed into the listing.
  settings.user_files.home = dir.at("no-home");
  settings.user_files.xdg_config_home = dir.at("no-home/xdg");
  auto listing = list_vault(dir.at("v"), settings);
  ASSERT_TRUE(listing.ok()) << listing.message();
  ASSERT_EQ(listing->files.size(), 7u);
  ASSERT_FALSE(listing->unreadable.empty());
  const std::string text = to_json_text(*listing);
  EXPECT_EQ(text, reference_text(*listing));
  EXPECT_NE(text.find("\"say \\\"hi\\\".md\""), std::string::npos) << text;
  EXPECT_NE(text.find("ctl\\u0001\\u001f.md"), std::string::npos) << text;
}

}  // namespace
}  // namespace orvane::vault
