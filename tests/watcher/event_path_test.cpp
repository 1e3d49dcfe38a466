// The path filter of change events, and turning file-name bytes into text.
#include "watcher/event_path.hpp"

#include <gtest/gtest.h>

#include "watcher/lossy_utf8.hpp"

namespace orvane::watcher {
namespace {

struct FilterCase {
  const char* vault;
  const char* event;
  const char* expected;  // nullptr: dropped
};

TEST(WatchEventRelativePath, KeepsVaultPathsAndDropsTheRest) {
  const FilterCase cases[] = {
      {"/v", "/v/a.md", "a.md"},
      {"/v", "/v/sub/deep/a.md", "sub/deep/a.md"},
      {"/v", "/v", ""},            // the vault folder itself
      {"/v/", "/v/a.md", "a.md"},  // trailing separator on the vault
      {"/v", "/v//a.md", "a.md"},
      {"/v", "/vault/a.md", nullptr},  // whole components, not a text prefix
      {"/v", "/other/a.md", nullptr},
      {"/v/sub", "/v", nullptr},        // above the vault
      {"v", "/v/a.md", nullptr},        // relative vault, absolute event
      {"notes", "notes/a.md", "a.md"},  // relative vault as given
      {"/v", "/v/.orvane4", nullptr},
      {"/v", "/v/.orvane4/root.json", nullptr},
      {"/v", "/v/sub/.orvane4/ink/x", nullptr},
      {"/v", "/v/.Orvane4/root.json", ".Orvane4/root.json"},  // letter case matters
      {"/v", "/v/.orvane4x/a", ".orvane4x/a"},
      {"/v/.orvane4", "/v/.orvane4/a.md", "a.md"},  // only components below the vault count
      {"/v", "/v/a.md.ntmp", nullptr},
      {"/v", "/v/sub/a.md.ntmp", nullptr},
      {"/v", "/v/a.ntmp.md", "a.ntmp.md"},
      {"/v", "/v/a.NTMP", "a.NTMP"},
      {"/v", "/v/.git/index", ".git/index"},
      {"/v", "/v/a\\b.md", nullptr},  // '\' is a name character here
      {"/v", "/v/caf\xC3\xA9.md", "caf\xC3\xA9.md"},
      {"/v", "/v/bad\xFF.md", "bad\xEF\xBF\xBD.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vault) + " | " + c.event);
    const auto got = watch_event_relative_path(c.vault, c.event);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.expected);
    }
  }
}

TEST(Utf8Lossy, ReplacesEachIllFormedPieceOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},      // cut short at the end
      {"\xE2\x82", r},  // a maximal prefix counts once
      {"\xE2\x82"
       "x",
       r + "x"},
      {"\xC0\xAF", r + r},                  // overlong: two pieces
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\x80\x80", r + r},                  // lone continuation bytes
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(utf8_lossy(input), expected) << input;
  }
}

}  // namespace
}  // namespace orvane::watcher
