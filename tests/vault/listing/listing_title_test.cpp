// The listing's title of each name of the table the pages' tests read too: the pages show the
// title they take from this one, so the two rules are checked on the same names.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.hpp"
#include "vault/listing/listing.hpp"

namespace orvane::vault {
namespace {

boost::json::array title_table() {
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/note-titles.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return boost::json::parse(text).at("names").as_array();
}

TEST(ListingTitle, EveryNameOfTheSharedTableIsListedWithItsTitle) {
  const auto table = title_table();
  ASSERT_GT(table.size(), 10u);
  testing::TempDir vault;
  for (const auto& row : table) {
    const std::string path(row.at("path").as_string());
    vault.write(path, "x");
  }
  auto listing = list_vault(vault.path());
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->files.size(), table.size());
  for (const auto& row : table) {
    const std::string path(row.at("path").as_string());
    const std::string listed(row.at("listed").as_string());
    const auto at = std::find_if(listing->files.begin(), listing->files.end(),
                                 [&](const VaultFileEntry& file) { return file.path == path; });
    ASSERT_NE(at, listing->files.end()) << path;
    EXPECT_EQ(at->title(), listed) << path;
  }
}

TEST(ListingTitle, ANameThatIsNotUtf8IsListedAsUntitled) {
  EXPECT_EQ(VaultFileEntry{"dir/bad\xff.md"}.title(), kUntitledTitle);
  EXPECT_EQ(VaultFileEntry{"dir/"}.title(), kUntitledTitle);
}

}  // namespace
}  // namespace orvane::vault
