/*
 * Checks file_url_to_path. Local file URLs map to percent-decoded paths with dot segments resolved
 * and query and fragment dropped. URLs naming another host, user info, a port or an encoded NUL,
 * and URLs with a non-file scheme, fail as not_local_path. Malformed URLs fail as unparsable, with
 * the byte offset where parsing broke.
 */
#include "vault/notes/file_url.hpp"

#include <gtest/gtest.h>

namespace orvane::vault {
namespace {

TEST(FileUrlToPath, MapsLocalFileUrls) {
  const std::pair<std::string, std::string> cases[] = {
      {"file:///tmp/a%20b.md", "/tmp/a b.md"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file://LocalHost/tmp/x", "/tmp/x"},
      {"file:///C:/Downloads/a%20b.md", "/C:/Downloads/a b.md"},
      {"file:///tmp/%C3%A9t%C3%A9.md", "/tmp/\xC3\xA9t\xC3\xA9.md"},
      {"file:///tmp/a/../b/./c", "/tmp/b/c"},
      {"file:///tmp/x?q=1#part", "/tmp/x"},
      {"file:///tmp/100%25", "/tmp/100%"},
      {"file:///", "/"},
  };
  for (const auto& [url, path] : cases) {
    auto mapped = file_url_to_path(url);
    EXPECT_TRUE(mapped.ok) << url;
    EXPECT_EQ(mapped.path, path) << url;
  }
}

TEST(FileUrlToPath, RefusesWhatNamesNoLocalPath) {
  for (const std::string url : {"file://server/share/x", "file://user@/x", "file://localhost:80/x",
                                "file://[::1]/x", "file:///a%00b", "http://localhost/x"}) {
    auto mapped = file_url_to_path(url);
    EXPECT_FALSE(mapped.ok) << url;
    EXPECT_EQ(mapped.error.failure, FileUrlFailure::not_local_path) << url;
  }
}

TEST(FileUrlToPath, ReportsWhereTheSyntaxBreaks) {
  const std::pair<std::string, std::string> cases[] = {
      {"file:///a b", "invalid URL syntax at byte offset 9"},
      {"file:///a%zz", "invalid URL syntax at byte offset 10"},
      {std::string("file:///a\0b", 11), "invalid URL syntax at byte offset 9"},
  };
  for (const auto& [url, text] : cases) {
    auto mapped = file_url_to_path(url);
    EXPECT_FALSE(mapped.ok);
    EXPECT_EQ(mapped.error.failure, FileUrlFailure::unparsable);
    EXPECT_EQ(mapped.error.text, text);
  }
}

}  // namespace
}  // namespace orvane::vault
