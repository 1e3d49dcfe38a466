// The JSON the pages receive with vault:changed.
#include "watcher/vault_changed_event.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

namespace orvane::watcher {
namespace {

// Keys come out in the order vault, paths, renames with no spaces; quotes and backslashes are
// escaped, non-ASCII UTF-8 bytes pass through unescaped, and each rename becomes an object with
// from and to.
TEST(VaultChangedEventJson, IsCompactWithKeysInOrder) {
  const VaultChangedEvent empty{"/v", {}, {}};
  EXPECT_EQ(boost::json::serialize(to_json(empty)), R"({"vault":"/v","paths":[],"renames":[]})");

  const VaultChangedEvent event{
      R"(C:\Notes "work")",
      {"a \"quoted\".md", "back\\slash.md", "caf\xC3\xA9/\xE6\x97\xA5\xE8\xA8\x98.md"},
      {{"a \"quoted\".md", "caf\xC3\xA9/\xE6\x97\xA5\xE8\xA8\x98.md"}}};
  EXPECT_EQ(boost::json::serialize(to_json(event)),
            "{\"vault\":\"C:\\\\Notes \\\"work\\\"\","
            "\"paths\":[\"a "
            "\\\"quoted\\\".md\",\"back\\\\slash.md\",\"caf\xC3\xA9/\xE6\x97\xA5\xE8\xA8\x98.md\"],"
            "\"renames\":[{\"from\":\"a "
            "\\\"quoted\\\".md\",\"to\":\"caf\xC3\xA9/\xE6\x97\xA5\xE8\xA8\x98.md\"}]}");
}

}  // namespace
}  // namespace orvane::watcher
