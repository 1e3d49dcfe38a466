/*
 * Checks wildmatch against a table of git glob semantics, including stars, "**", classes and
 * escapes. It also checks that patterns which invite heavy backtracking still finish, and that
 * wildmatch_problem returns null for well-formed patterns and non-null for malformed ones.
 */
#include "vault/ignore/wildmatch.hpp"

#include <gtest/gtest.h>

namespace orvane::vault::ignore {
namespace {

struct WildCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(Wildmatch, TableOfGitSemantics) {
  // clang-format off
  const WildCase cases[] = {
      // literals and '?'
      {"abc", "abc", true},      {"abc", "abd", false},     {"a?c", "abc", true},
      {"a?c", "a/c", false},     {"?", "", false},          {"abc", "Abc", false},
      // single star stays inside one component
      {"*", "abc", true},        {"*", "", true},           {"*", "a/b", false},
      {"a*", "a", true},         {"*.md", "x.md", true},    {"*.md", "d/x.md", false},
      {"a*b", "a/b", false},     {"*/b", "a/b", true},      {"*/b", "a/c/b", false},
      {"a*c*e", "abcde", true},  {"a*c*e", "abcd", false},
      // "**" as a whole component crosses folders
      {"**", "a/b/c", true},     {"**/b", "b", true},       {"**/b", "a/x/b", true},
      {"a/**", "a/b/c", true},   {"a/**", "a", false},      {"a/**", "a/", true},
      {"a/**/b", "a/b", true},   {"a/**/b", "a/x/y/b", true}, {"a/**/b", "ab", false},
      // "**" elsewhere is a plain star
      {"a**", "abc", true},      {"a**", "a/b", false},     {"**a", "x/a", false},
      {"a**b", "axb", true},     {"a**b", "a/b", false},    {"a/**b", "a/x/b", false},
      // classes
      {"[abc]", "b", true},      {"[abc]", "d", false},     {"[a-c]x", "bx", true},
      {"[!a]", "b", true},       {"[!a]", "a", false},      {"[^a]", "a", false},
      {"[]]", "]", true},        {"[]a]", "a", true},       {"[!]]", "]", false},
      {"[a-]", "-", true},       {"[-a]", "-", true},       {"[a-c-e]", "-", true},
      {"[a-c-e]", "d", false},   {"[\\]]", "]", true},      {"[\\-]", "-", true},
      {"[[:digit:]]", "7", true}, {"[[:digit:]]", "x", false}, {"[[:alpha:][:digit:]]", "x", true},
      {"[[:upper:]]", "a", false}, {"[[:space:]]", "\t", true}, {"[[:space:]]", "\v", false},
      {"[[:punct:]]", "!", true}, {"[[:xdigit:]]", "F", true}, {"[[:a]", "a", true},
      {"[a/b]", "/", false},     {"[!a]", "/", false},      {"[\xC3\xA9]", "\xC3", true},
      // escapes
      {"\\*", "*", true},        {"\\*", "a", false},       {"\\#a", "#a", true},
      {"\\!a", "!a", true},      {"a\\ ", "a ", true},
      // malformed patterns match nothing
      {"[abc", "a", false},      {"[abc", "[abc", false},   {"a\\", "a\\", false},
      {"a\\", "a", false},       {"[[:bogus:]]", "a", false}, {"x[", "x[", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(wildmatch(c.pattern, c.text), c.matches)
        << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

// A run of 200 'a's with no 'b' gives the sixteen stars a huge number of ways to split the text.
// The test has no timeout of its own and relies on the call returning.
TEST(Wildmatch, ManyStarsDoNotBacktrackForever) {
  // Without pruning this pattern takes exponential time against a long non-matching name.
  const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  const std::string text(200, 'a');
  EXPECT_FALSE(wildmatch(pattern, text));
  EXPECT_TRUE(wildmatch(pattern, text + "b"));
  // The same applies to stacked "**" components facing a final component that is absent.
  EXPECT_FALSE(wildmatch("**/**/**/**/**/**/**/**/**/z", std::string(60, 'a') + "/y"));
}

TEST(Wildmatch, ProblemsNameMalformedPatterns) {
  // A leading ']' in a class and an escaped '[' count as well-formed.
  EXPECT_EQ(wildmatch_problem("*.md"), nullptr);
  EXPECT_EQ(wildmatch_problem("[]a]"), nullptr);
  EXPECT_EQ(wildmatch_problem("\\["), nullptr);
  EXPECT_NE(wildmatch_problem("[abc"), nullptr);
  EXPECT_NE(wildmatch_problem("a\\"), nullptr);
  EXPECT_NE(wildmatch_problem("[[:nope:]]"), nullptr);
}

}  // namespace
}  // namespace orvane::vault::ignore
