// From a scheme URL to the request path, and from a path to its asset key.
#include <gtest/gtest.h>

#include "config/page_request.hpp"

namespace orvane::config {
namespace {

TEST(PageRequest, PathOfAUrlOfTheAppOrigin) {
  struct Case {
    const char* url;
    const char* path;
  };
  const Case cases[] = {
      {"orvane://localhost", "/"},
      {"orvane://localhost/", "/"},
      {"orvane://localhost/app/notes.txt?_rsc=1#top", "/app/notes.txt"},
      {"orvane://localhost/app/notes#x?y", "/app/notes"},
      {"orvane://localhost/app/%6Eotes", "/app/notes"},
      {"orvane://localhost/a%20b/%2e%2e/c", "/a b/../c"},
      {"orvane://localhost/100%", "/100%"},        // a malformed escape stays
      {"orvane://localhost/%zz%4", "/%zz%4"},
      {"orvane://localhost/%C3%A9", "/\xC3\xA9"},  // é
      {"orvane://localhost/%FF", "/\xEF\xBF\xBD"},  // not UTF-8: U+FFFD
      {"orvane://localhostile/x", ""},
      {"https://localhost/index.html", ""},
      {"orvane://other/index.html", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(request_path_from_url(c.url), c.path) << c.url;
}

TEST(PageRequest, IllFormedUtf8BecomesOneReplacementPerMaximalSequence) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"%E2%82", "\xEF\xBF\xBD"},                        // truncated three-byte sequence
      {"%E2%82A", "\xEF\xBF\xBD" "A"},
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong form
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},              // an emoji stays
      {"%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode_lossy(c.in), c.out) << c.in;
}

TEST(PageRequest, AssetKeyReadsBothSlashesAndDropsEmptySegments) {
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {"index.html", "/index.html"},
      {"app/notes", "/app/notes"},
      {"app\\notes", "/app/notes"},
      {"//app///notes//", "/app/notes"},
      {"app/../secret", "/app/../secret"},
      {"./a", "/./a"},
      {"", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_key_from_path(c.path), c.key) << c.path;
}

}  // namespace
}  // namespace orvane::config
