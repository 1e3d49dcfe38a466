#include "shell/note_id.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace orvane::shell {
namespace {

struct IdCase {
  std::string id;
  std::optional<NoteIdRule> broken;  // nullopt: accepted
};

std::string repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

using R = NoteIdRule;

// The rule as a number that prints, -1 for none.
int number_of(std::optional<NoteIdRule> rule) { return rule ? static_cast<int>(*rule) : -1; }

TEST(NoteIdRules, Table) {
  const IdCase cases[] = {
      // Accepted: folder-note ids, nested paths, a single leading '/', other scripts.
      {"notes/a.md", {}},
      {"fr:8c2e/notes/Plan 2024.md", {}},
      {"/notes/a.md", {}},
      {"/x.md", {}},
      {"a/..b/...md", {}},
      {"a/./b.md", {}},
      {"a\u00A0b.md", {}},  // white space inside is fine
      {"\U0001F4DD idées/日本語.md", {}},
      {"C:x.md", {}},    // drive-relative, no separator after the colon
      {"1:/x.md", {}},   // not a drive letter
      {"ab:/x.md", {}},  // nor is a two-letter scheme
      // Length is counted in bytes of UTF-8.
      {std::string(1024, 'a'), {}},
      {repeat("\u00E9", 512), {}},  // 512 two-byte letters: exactly 1024 bytes
      {std::string(1025, 'a'), R::kLength},
      {repeat("\u00E9", 512) + "a", R::kLength},
      {"", R::kLength},
      // Ill-formed UTF-8, including an encoded lone surrogate.
      {"\xED\xA0\x80.md", R::kEncoding},
      {"a\xC3", R::kEncoding},
      {"\xC0\xAF", R::kEncoding},
      {"\xFF", R::kEncoding},
      // Unicode white space at either end.
      {" a.md", R::kTrimmed},
      {"a.md ", R::kTrimmed},
      {"\ta.md", R::kTrimmed},
      {"a.md\n", R::kTrimmed},
      {"\u00A0a.md", R::kTrimmed},
      {"a.md\u3000", R::kTrimmed},
      {"\u2028a.md", R::kTrimmed},
      {"\u0085a.md", R::kTrimmed},  // NEL is white space as well as a control character
      // Control characters anywhere, C1 ones decoded from their two bytes.
      {"a\tb.md", R::kControl},
      {std::string("a\0b.md", 6), R::kControl},
      {"a\x7F"
       "b.md",
       R::kControl},
      {"a\u0085b.md", R::kControl},
      {"a\u009Fb.md", R::kControl},
      // A URL.
      {"https://example.com/a.md", R::kScheme},
      {"notes/x://y.md", R::kScheme},
      // Backslashes, including a share path written with them.
      {"notes\\a.md", R::kBackslash},
      {"\\\\server\\share", R::kBackslash},
      // Absolute as Windows reads it.
      {"C:/x", R::kWindowsAbsolute},
      {"c:/notes/a.md", R::kWindowsAbsolute},
      {"//server/share/a.md", R::kWindowsAbsolute},
      {"//", R::kWindowsAbsolute},
      // Parent parts.
      {"a/../b.md", R::kParent},
      {"..", R::kParent},
      {"../a.md", R::kParent},
      {"a/..", R::kParent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.id));
    EXPECT_EQ(number_of(broken_note_id_rule(c.id)), number_of(c.broken));
    EXPECT_EQ(is_valid_note_id(c.id), !c.broken);
  }
}

TEST(NoteIdRules, ALoneSurrogateCannotArriveAsText) {
  // The JSON reader refuses an unpaired escape, so a page cannot send one; written as bytes
  // it is ill-formed UTF-8, which the table above refuses.
  boost::system::error_code error;
  boost::json::parse(R"({"docId":"\ud800.md"})", error);
  EXPECT_TRUE(error);
}

TEST(NoteIdRules, PathTests) {
  EXPECT_TRUE(contains_backslash("a\\b"));
  EXPECT_FALSE(contains_backslash("a/b"));

  for (const char* text : {"..", "a/..", "../a", "a\\..\\b", "a/../b", "/.."}) {
    EXPECT_TRUE(has_parent_component(text)) << text;
  }
  for (const char* text : {"", ".", "a/.../b", "..a", "a..", "a/.b/..c", "/"}) {
    EXPECT_FALSE(has_parent_component(text)) << text;
  }

  for (const char* text : {"C:/", "z:\\x", "//s", "\\\\s\\x", "/\\x", "\\/x"}) {
    EXPECT_TRUE(is_windows_absolute(text)) << text;
  }
  for (const char* text : {"", "/", "/x", "\\x", "C:", "C:x", "CC:/x", "\xC3\x89:/x", "a/b"}) {
    EXPECT_FALSE(is_windows_absolute(text)) << text;
  }
}

}  // namespace
}  // namespace orvane::shell
