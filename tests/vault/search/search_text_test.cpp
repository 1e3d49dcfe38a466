// Search's rules for one text: the needle, the display title, the snippet and the match.
#include "vault/search/search_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvane::vault {
namespace {

// Concatenates piece times times; a count of zero or less gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Marks a cut end of a snippet.
const std::string kCut = "\xE2\x80\xA6";  // …

TEST(SearchNeedle, TrimsUnicodeWhiteSpaceAndLowerCases) {
  // Unicode white space is trimmed, but inner runs are kept. ΟΔΟΣ gets a final ς because the whole
  // needle is lowered in context. İ lowers under the root rules to i plus a combining dot. A stray
  // byte becomes U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"  Plan \t", "plan"},
      {"\xC2\xA0Tab\xE3\x80\x80", "tab"},  // no-break space, ideographic space
      {"   ", ""},
      {"", ""},
      {"\n\r", ""},
      {"Two  Words", "two  words"},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ → οδος
      {"\xC4\xB0", "i\xCC\x87"},                                                 // İ
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // a stray byte cannot match valid text anyway
  };
  for (const auto& [query, needle] : cases) {
    EXPECT_EQ(search_needle(query), needle) << query;
  }
}

TEST(DeriveTitle, Table) {
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    std::string title;
  };
  // After the three front-matter lines, 39 lines of x put the heading on the 40th scanned line,
  // within the limit. With 40 lines it lands on the 41st, so Meta wins, or, with no front matter,
  // the stem a.
  const Case cases[] = {
      {"no front matter, no heading: the stem", "plan.md", "no heading here\n", "plan"},
      {"empty text", "plan.md", "", "plan"},
      {"double quotes", "a.md", "---\ntitle: \"Quoted Title\"\n---\nbody\n", "Quoted Title"},
      {"single quotes", "a.md", "---\ntitle: 'Single'\n---\n", "Single"},
      {"white space inside the quotes", "a.md", "---\ntitle: \" Spaced \"\n---\n", "Spaced"},
      {"only the ends lose quotes", "a.md", "---\ntitle: \"It's \"fine\"\"\n---\n", "It's \"fine"},
      {"a heading after the front matter wins", "a.md", "---\ntitle: Meta\n---\n# Project Plan\n",
       "Project Plan"},
      {"heading on the 40th scanned line", "a.md",
       "---\ntitle: Meta\n---\n" + repeat("x\n", 39) + "# Late\n", "Late"},
      {"heading on the 41st scanned line", "a.md",
       "---\ntitle: Meta\n---\n" + repeat("x\n", 40) + "# Late\n", "Meta"},
      {"no front matter, heading on the 41st line", "a.md", repeat("x\n", 40) + "# Late\n", "a"},
      {"# with no text is skipped", "a.md", "#\n##\n#tag\n", "tag"},
      {"blank heading, then an indented one", "a.md", "#   \n  ## Indented  \n", "Indented"},
      {"a tab after the hashes", "a.md", "#\tTabbed\n", "Tabbed"},
      {"hashes inside the text stay", "a.md", "# C# notes\n", "C# notes"},
      {"CRLF front matter", "a.md", "---\r\ntitle: Crlf\r\n---\r\nbody\r\n", "Crlf"},
      {"CRLF heading", "a.md", "\r\n# Heading\r\n", "Heading"},
      {"an indented title line is not read", "a.md", "---\n title: Indented\n---\n", "a"},
      {"the key is case-sensitive", "a.md", "---\nTitle: Upper\n---\n", "a"},
      {"empty values are passed over", "a.md", "---\ntitle:\ntitle: \"\"\ntitle: Second\n---\n",
       "Second"},
      {"the first value is kept", "a.md", "---\ntitle: First\ntitle: Second\n---\n", "First"},
      {"unclosed front matter hides its headings", "a.md", "---\ntitle: Open\n# Inside\n", "Open"},
      {"fences with white space around them", "a.md", "  ---  \ntitle: Spaced\n --- \n# \n",
       "Spaced"},
      {"a heading before the fence is no front matter", "a.md", "# Top\n---\ntitle: x\n---\n",
       "Top"},
      {"headings keep 120 characters", "a.md", "# " + repeat("\xC3\xA9", 130) + "\n",
       repeat("\xC3\xA9", 120)},
      {"front-matter titles keep 120 characters", "a.md",
       "---\ntitle: " + repeat("\xD0\xB6", 125) + "\n---\n", repeat("\xD0\xB6", 120)},
      {"last extension only", "a.b.md", "", "a.b"},
      {"a leading dot alone is no extension", ".hidden", "", ".hidden"},
      {"no extension", "README", "", "README"},
      {"a trailing dot", "x.", "", "x"},
      {"no name", "", "", "Untitled"},
      {"a name that is not UTF-8", "\xFF.md", "", "Untitled"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(derive_title(c.name, c.text), c.title) << c.what;
  }
}

// Offsets and lengths are byte counts into the text as given.
TEST(MakeSnippet, Table) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t match;
    std::size_t length;
    std::string snippet;
  };
  // 200 bytes with NEEDLE at byte 10, so the window ends at 10 + 6 + 40 = 56.
  const std::string two_hundred = repeat("a", 10) + "NEEDLE" + repeat("b", 184);
  const std::string at_end = repeat("x", 100) + "END";
  const std::string sixty = repeat("s", 20) + "MATCH" + repeat("t", 35);
  // A window whose ends fall inside three-byte characters (bytes 40 and 121).
  const std::string euro = "\xE2\x82\xAC";
  const std::string crossing =
      repeat("a", 39) + euro + repeat("b", 38) + "X" + repeat("c", 39) + euro + "tail";
  // at_end is 103 bytes with the match at 100, so start is 60 and the end runs past the text,
  // giving one cut. sixty's window, 0 to 65, covers all 60 bytes. In crossing the euros sit at
  // bytes 39 and 120, so 80 − 40 = 40 moves back to 39 and 80 + 1 + 40 = 121 moves back to 120.
  // "short" at 50 puts start and end both at 5, leaving an empty body behind a cut.
  const Case cases[] = {
      {"a match at byte 10 of 200", two_hundred, 10, 6, two_hundred.substr(0, 56) + kCut},
      {"a match at the end", at_end, 100, 3, kCut + at_end.substr(60)},
      {"a window over the whole text", sixty, 20, 5, sixty},
      {"both ends moved back to a character start", crossing, 80, 1,
       kCut + euro + repeat("b", 38) + "X" + repeat("c", 39) + kCut},
      {"line breaks become spaces, one each", "one\r\ntwo\nthree", 5, 3, "one  two three"},
      {"a match at byte 40 keeps the start", repeat("p", 40) + "Q" + repeat("r", 50), 40, 1,
       repeat("p", 40) + "Q" + repeat("r", 40) + kCut},
      {"a match at byte 41 cuts one byte", repeat("p", 41) + "Q", 41, 1,
       kCut + repeat("p", 40) + "Q"},
      {"an offset past the end", "short", 50, 3, kCut},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make_snippet(c.text, c.match, c.length), c.snippet) << c.what;
  }
}

// Each matcher is built from search_needle, and hit, title and snippet are checked.
TEST(TextMatcher, Table) {
  struct Case {
    const char* what;
    std::string query;
    std::string name;
    std::string text;
    bool hit;
    std::string title;
    std::string snippet;
  };
  const std::string dotted_i = "\xC4\xB0";  // İ: two bytes, three once lower-cased
  // A ß needle cannot match STRASSE, which lowers to strasse, but it does match ẞ, which lowers to
  // ß. ΟΔΟΣ lowers to a final ς only at a word end, so inside ΟΔΟΣΑ the sigma is σ and the needle
  // misses.
  const Case cases[] = {
      {"the title matches: empty snippet, text not needed", "plan", "plan.md", "nothing here", true,
       "plan", ""},
      {"the heading is the title", "project", "a.md", "# Project Plan\nproject", true,
       "Project Plan", ""},
      {"a match in the body", "Big Idea", "a.md", "# Notes\nThe big IDEA.", true, "Notes",
       "# Notes The big IDEA."},
      {"no match", "absent", "a.md", "# Notes\nbody", false, "", ""},
      {"not UTF-8", "needle", "a.md", "needle \xFF", false, "", ""},
      {"a surrogate is not UTF-8", "needle", "a.md", "needle \xED\xA0\x80", false, "", ""},
      // The body cannot hold the needle there, so only the title's match asks for validity.
      {"a title match in text that is not UTF-8", "plan", "plan.md", "x \xD0\x96 \xFF", false, "",
       ""},
      {"a title match in non-ASCII text", "plan", "plan.md", "x \xD0\x96", true, "plan", ""},
      {"a heading match with the rest not UTF-8", "\xD0\xB6", "a.md", "# \xD0\x96\n\xFF", false, "",
       ""},
      {"ASCII text cannot hold a non-ASCII needle",
       "stra\xC3\x9F"
       "e",
       "a.md", "STRASSE", false, "", ""},
      {"full lower-casing of the text",
       "stra\xC3\x9F"
       "e",
       "a.md",
       "Die STRA\xE1\xBA\x9E"
       "E",
       true, "a",
       "Die STRA\xE1\xBA\x9E"
       "E"},
      {"the Kelvin sign lower-cases to k", "k", "a.md", "5 \xE2\x84\xAA", true, "a",
       "5 \xE2\x84\xAA"},
      {"a dotted capital I matches itself", dotted_i, "a.md", "x " + dotted_i + " y", true, "a",
       "x " + dotted_i + " y"},
      {"a final sigma matches a word end", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "a.md",
       "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 x", true, "a", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 x"},
      {"not inside a word", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "a.md",
       "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\xCE\x91", false, "", ""},
      // An ASCII needle is looked for in the text as read up to its first non-ASCII byte.
      {"an ASCII match across a block, right before non-ASCII text", "needle", "a.md",
       repeat("z", 13) + "NEEDLE\xD0\x96", true, "a", repeat("z", 13) + "NEEDLE\xD0\x96"},
      {"an ASCII match before text that is not UTF-8", "needle", "a.md",
       "needle " + repeat("z", 40) + "\xFF", false, "", ""},
      {"an ASCII match after non-ASCII text", "needle", "a.md",
       repeat("z", 20) + "\xD0\x96" + repeat("z", 20) + "Needle", true, "a",
       kCut + repeat("z", 18) + "\xD0\x96" + repeat("z", 20) + "Needle"},
      {"a Kelvin sign before an ASCII match makes the first match", "ke", "a.md",
       "\xE2\x84\xAA"
       "e" +
           repeat("z", 60) + " ke",
       true, "a",
       "\xE2\x84\xAA"
       "e" +
           repeat("z", 38) + kCut},
      // Offsets come from the lower-cased text: 30 İ take 60 bytes as read and 90 lowered, so
      // the match at lowered byte 90 puts the window 30 bytes late in the text as read.
      {"lower-casing that lengthens text shifts the window", "abc", "a.md",
       repeat(dotted_i, 30) + "abc" + repeat("z", 100), true, "a",
       kCut + repeat(dotted_i, 5) + "abc" + repeat("z", 70) + kCut},
  };
  // In the Kelvin case, K (3 bytes) lowers to k (1 byte), so ke matches at lowered byte 0 and the
  // window ends at byte 42 as read: the sign, e and 38 z. In the after-non-ASCII case, Ж keeps its
  // length, so the match at 42 starts the window at byte 2 and cuts two z.
  for (const auto& c : cases) {
    TextMatcher matcher(search_needle(c.query));
    const auto hit = matcher.match(c.name, c.text);
    // An assert here, so a wrong hit or miss stops the case before its title and snippet are read.
    ASSERT_EQ(hit.has_value(), c.hit) << c.what;
    if (!hit) continue;
    EXPECT_EQ(hit->title, c.title) << c.what;
    EXPECT_EQ(hit->snippet, c.snippet) << c.what;
  }
}

}  // namespace
}  // namespace orvane::vault
