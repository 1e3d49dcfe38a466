// From a request path to its asset key.
#include "config/asset_key.hpp"

#include <gtest/gtest.h>

namespace orvane::config {
namespace {

// Both kinds of slash separate segments and empty segments vanish, but "." and ".." are kept as
// ordinary segments. A path with no segments becomes the root key "/", and bytes beyond ASCII pass
// through unchanged.
TEST(AssetKey, ReadsBothSlashesAndDropsEmptySegments) {
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {"index.html", "/index.html"},
      {"app/notes", "/app/notes"},
      {"app\\notes", "/app/notes"},
      {"//app///notes//", "/app/notes"},
      {"\\\\app\\/notes\\", "/app/notes"},
      {"app/../secret", "/app/../secret"},
      {"./a", "/./a"},
      {"caf\xC3\xA9", "/caf\xC3\xA9"},
      {"", "/"},
      {"///", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_key_from_path(c.path), c.key) << c.path;
}

}  // namespace
}  // namespace orvane::config
