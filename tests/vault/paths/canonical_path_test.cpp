/*
 * Checks canonical_vault_path on real folders. A folder, a link to it, or a path with ".." and "."
 * all answer the resolved real path in both path and comparison_key. That value serializes as path
 * then comparisonKey. A file, a missing folder and a folder whose name is not valid UTF-8 are each
 * refused with a fixed message.
 */
#include "vault/paths/canonical_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace orvane::vault {
namespace {

TEST(CanonicalVaultPath, AnswersTheRealPathInBothFields) {
  testing::TempDir dir;
  // A folder whose name holds a backslash shows that '\' is kept as part of a name here rather
  // than treated as a separator.
  std::filesystem::create_directories(dir.at("real/back\\slash"));
  const std::string real = std::filesystem::canonical(dir.at("real")).string();
  ASSERT_EQ(symlink(dir.at("real").c_str(), dir.at("link").c_str()), 0);

  const std::pair<std::string, std::string> cases[] = {
      {dir.at("real"), real},
      {dir.at("link"), real},  // a link answers its target
      {dir.at("link/../real/./"), real},
      {dir.at("real/back\\slash"), real + "/back\\slash"},  // '\' is an ordinary character
  };
  for (const auto& [vault, path] : cases) {
    auto canonical = canonical_vault_path(vault);
    ASSERT_TRUE(canonical.ok()) << vault << ": " << canonical.message();
    EXPECT_EQ(canonical->path, path);
    EXPECT_EQ(canonical->comparison_key, path);
  }
  // The expected JSON encodes both strings with boost::json itself, so any escaping in the
  // temporary path matches exactly.
  EXPECT_EQ(boost::json::serialize(to_json(*canonical_vault_path(dir.at("real")))),
            "{\"path\":" + boost::json::serialize(boost::json::value(real)) +
                ",\"comparisonKey\":" + boost::json::serialize(boost::json::value(real)) + "}");
}

TEST(CanonicalVaultPath, Refusals) {
  testing::TempDir dir;
  dir.write("note.md", "x");
  // The folder exists on disk, so this case is refused for its bytes and not for being missing.
  std::filesystem::create_directories(dir.at("bad\xFF"));
  EXPECT_EQ(canonical_vault_path(dir.at("note.md")).message(), "not a folder");
  EXPECT_EQ(canonical_vault_path(dir.at("missing")).message(),
            "folder unavailable: No such file or directory (os error 2)");
  EXPECT_EQ(canonical_vault_path(dir.at("bad\xFF")).message(),
            "folder unavailable: folder path is not valid UTF-8");
}

}  // namespace
}  // namespace orvane::vault
