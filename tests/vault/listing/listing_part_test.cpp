// Walking one part of a vault gives exactly the whole walk's items at that part and below it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "vault/listing/listing_walk.hpp"

namespace orvane::vault {
namespace {

// Holds the compared fields of one WalkItem; the defaulted equality lets whole vectors be compared
// element by element, in order.
struct Item {
  WalkItemKind kind;
  std::string path;
  std::uint64_t modified;
  std::uint64_t size;
  bool ignored;
  bool operator==(const Item&) const = default;
};

// Prints an item in gtest failure messages; modified is left out of the text though it still takes
// part in equality.
std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << static_cast<int>(item.kind) << " " << item.path << " " << item.size
             << (item.ignored ? " ignored" : "");
}

// Points home and XDG config at a folder that does not exist, so the machine's own global ignore
// rules never apply.
WalkSettings isolated(const testing::TempDir& dir) {
  WalkSettings settings;
  settings.user_files.home = dir.at("no-home");
  settings.user_files.xdg_config_home = dir.at("no-home/xdg");
  return settings;
}

std::vector<Item> whole(const std::string& vault, const WalkSettings& settings) {
  std::vector<Item> items;
  walk_vault(vault, settings, [&](WalkItem&& item) {
    items.push_back({item.kind, item.path, item.modified, item.size, item.ignored});
  });
  return items;
}

// Collects the items of walk_vault_part and, when asked, reports whether the vault folder itself
// could be opened.
std::vector<Item> part(const std::string& vault, const std::string& at,
                       const WalkSettings& settings, bool* root_readable = nullptr) {
  std::vector<Item> items;
  const auto summary = walk_vault_part(vault, at, settings, [&](WalkItem&& item) {
    items.push_back({item.kind, item.path, item.modified, item.size, item.ignored});
  });
  if (root_readable != nullptr) *root_readable = summary.root_readable;
  return items;
}

// The appended slash keeps siblings out: with at "a", both "a" and "a/b.md" match, but "ab.md"
// does not.
bool at_or_below(const std::string& path, const std::string& at) {
  return path == at || path.starts_with(at + "/");
}

TEST(ListingPart, EveryPartGivesTheWholeWalksItemsThere) {
  testing::TempDir dir;
  const std::string vault = dir.at("repo/vault");
  std::filesystem::create_directories(dir.at("repo/.git/info"));
  dir.write("repo/.git/info/exclude", "excluded.md\n");
  dir.write("repo/.gitignore", "vault/top-ignored.md\n");
  dir.write("repo/vault/.gitignore", "*.log\nbuild/\n!keep.log\n");
  dir.write("repo/vault/a.md", "a");
  dir.write("repo/vault/top-ignored.md", "t");
  dir.write("repo/vault/excluded.md", "e");
  dir.write("repo/vault/x.log", "x");
  dir.write("repo/vault/keep.log", "k");
  dir.write("repo/vault/build/out.md", "o");
  dir.write("repo/vault/build/deep/more.md", "m");
  dir.write("repo/vault/notes/.ignore", "secret*\n");
  dir.write("repo/vault/notes/secret.md", "s");
  dir.write("repo/vault/notes/sub/secret-too.md", "s");
  dir.write("repo/vault/notes/sub/plain.md", "p");
  dir.write("repo/vault/notes/sub/.gitignore", "plain.md\n");
  dir.write("repo/vault/nested/.git/HEAD", "");
  dir.write("repo/vault/nested/.gitignore", "inner.md\n");
  dir.write("repo/vault/nested/inner.md", "i");
  dir.write("repo/vault/nested/x.log", "x");  // the outer rules stop at a repository's top
  dir.write("repo/vault/node_modules/m.md", "m");
  dir.write("repo/vault/.hidden/h.md", "h");
  // The whole walk does not list this link, so the parts "link" and "link/secret.md" must also
  // give nothing.
  std::filesystem::create_symlink(dir.at("repo/vault/notes"), dir.at("repo/vault/link"));
  const auto settings = isolated(dir);
  const auto all = whole(vault, settings);
  ASSERT_GT(all.size(), 15u);

  std::vector<std::string> parts;
  for (const auto& item : all) parts.push_back(item.path);
  // Places the whole walk never shows give nothing.
  for (const char* absent : {"gone.md", "gone/deeper.md", "link", "link/secret.md", "a.md/x"}) {
    parts.push_back(absent);
  }
  for (const auto& at : parts) {
    // An empty path would match every item, so it is skipped rather than walked as a part.
    if (at.empty()) continue;
    std::vector<Item> expected;
    for (const auto& item : all) {
      // Expected items keep the whole walk's order, so the part walk must produce them in that
      // same order.
      if (at_or_below(item.path, at)) expected.push_back(item);
    }
    bool root_readable = false;
    EXPECT_EQ(part(vault, at, settings, &root_readable), expected) << "part " << at;
    // Even absent parts leave root_readable true, because the vault folder itself opens.
    EXPECT_TRUE(root_readable);
  }
  // The ignore rules above the part decide, including the folder exclusions they inherit.
  const auto inner = part(vault, "build/deep/more.md", settings);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_TRUE(inner[0].ignored);
  // Walking only the file still applies notes/sub/.gitignore beside it.
  const auto plain = part(vault, "notes/sub/plain.md", settings);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_TRUE(plain[0].ignored);
}

TEST(ListingPart, AVaultFolderThatCannotBeOpenedGivesNothing) {
  testing::TempDir dir;
  // Starts at true so the test can see that the walk wrote false.
  bool root_readable = true;
  EXPECT_TRUE(part(dir.at("missing"), "a.md", isolated(dir), &root_readable).empty());
  EXPECT_FALSE(root_readable);
}

}  // namespace
}  // namespace orvane::vault
