/*
 * Tests the ignore-rule parser and matcher. parse_rule_line turns one line into a Rule with a glob
 * and negated, folders_only and anchored flags. RuleSet::parse splits whole file text into rules
 * and problems, each tagged with its line number. match returns a verdict together with the rule
 * that decided it. The cases pin down git-style line syntax, BOM and CRLF handling,
 * last-match-wins precedence, and that a malformed line is reported while the other lines still
 * apply.
 */
#include <gtest/gtest.h>

#include "vault/ignore/rule_set.hpp"

namespace orvane::vault::ignore {
namespace {

// One expected parse of a single line; a null glob means the line yields no rule, and then the
// three flags are not checked.
struct LineCase {
  const char* line;
  const char* glob;  // nullptr: no rule
  bool negated;
  bool folders_only;
  bool anchored;
};

TEST(IgnoreRules, LineSyntax) {
  const LineCase cases[] = {
      {"", nullptr, false, false, false},
      {"# comment", nullptr, false, false, false},
      {"   ", nullptr, false, false, false},
      {"/", nullptr, false, false, false},
      {"!", nullptr, false, false, false},
      {"\\#hash", "\\#hash", false, false, false},
      {"\\!bang", "\\!bang", false, false, false},
      {"!keep.md", "keep.md", true, false, false},
      {"build/", "build", false, true, false},
      {"/build", "build", false, false, true},
      {"docs/*.md", "docs/*.md", false, false, true},
      {"a/b/", "a/b", false, true, true},
      {"trail   ", "trail", false, false, false},
      {"kept\\ ", "kept\\ ", false, false, false},
      {"kept\\   ", "kept\\ ", false, false, false},
      {"tab\t", "tab\t", false, false, false},
      {"!/x/", "x", true, true, true},
      {"lone\\", "lone\\", false, false, false},
      {"cut\0rest", "cut", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Rule rule;
    // The literal "cut\0rest" reads as "cut" through a C string, so the view is rebuilt with an
    // explicit length of 8. The parser then sees the NUL and the bytes after it, and the expected
    // glob "cut" shows that everything from the NUL on is dropped.
    const std::string_view line = std::string_view(c.line) == "cut"
                                      ? std::string_view("cut\0rest", 8)
                                      : std::string_view(c.line);
    const bool parsed = parse_rule_line(line, rule);
    // A mismatch here ends the whole test, so the field checks never read a Rule the parser
    // refused to fill.
    ASSERT_EQ(parsed, c.glob != nullptr);
    if (!parsed) continue;
    EXPECT_EQ(rule.glob, c.glob);
    EXPECT_EQ(rule.negated, c.negated);
    EXPECT_EQ(rule.folders_only, c.folders_only);
    EXPECT_EQ(rule.anchored, c.anchored);
  }
}

TEST(IgnoreRules, FileTextWithBomCrlfAndNoFinalLineFeed) {
  const RuleSet set = RuleSet::parse("\xEF\xBB\xBF*.log\r\n# note\r\n\r\n!keep.log\r\nlast");
  ASSERT_EQ(set.rules().size(), 3u);
  EXPECT_EQ(set.rules()[0].glob, "*.log");
  EXPECT_EQ(set.rules()[0].line, 1u);
  EXPECT_EQ(set.rules()[1].glob, "keep.log");
  EXPECT_EQ(set.rules()[1].line, 4u);
  EXPECT_EQ(set.rules()[2].glob, "last");
  EXPECT_EQ(set.match("x.log", false).verdict, Verdict::ignore);
  EXPECT_EQ(set.match("keep.log", false).verdict, Verdict::keep);
  // An unanchored rule matches the last component at any depth, so the negation also reaches
  // "a/keep.log".
  EXPECT_EQ(set.match("a/keep.log", false).verdict, Verdict::keep);
  EXPECT_EQ(set.match("x.md", false).verdict, Verdict::none);
}

TEST(IgnoreRules, LastMatchingLineDecidesAndNamesItself) {
  const RuleSet set = RuleSet::parse("*.md\n!plan.md\nplan.md\n");
  const RuleMatch match = set.match("plan.md", false);
  EXPECT_EQ(match.verdict, Verdict::ignore);
  ASSERT_NE(match.rule, nullptr);
  EXPECT_EQ(match.rule->line, 3u);
  EXPECT_EQ(set.match("notes.md", false).rule->line, 1u);
}

struct MatchCase {
  const char* rules;
  const char* path;
  bool is_folder;
  Verdict verdict;
};

TEST(IgnoreRules, MatchingAgainstPathsBelowTheFolder) {
  const MatchCase cases[] = {
      {"build/", "build", true, Verdict::ignore},
      {"build/", "build", false, Verdict::none},
      {"build/", "notes/build", true, Verdict::ignore},
      {"/build", "notes/build", false, Verdict::none},
      {"/build", "build", false, Verdict::ignore},
      {"docs/*.md", "docs/a.md", false, Verdict::ignore},
      {"docs/*.md", "x/docs/a.md", false, Verdict::none},
      {"docs/*.md", "docs/sub/a.md", false, Verdict::none},
      {"Plan.md", "plan.md", false, Verdict::none},
      {"a**/b", "a/x/y/b", false, Verdict::ignore},  // git's literal-prefix reading
      {"/a**", "a/b/c", false, Verdict::ignore},
      {"**/cache", "deep/er/cache", true, Verdict::ignore},
      {"x/**/y", "x/y", false, Verdict::ignore},
      {"[abc", "[abc", false, Verdict::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " vs " + c.path);
    EXPECT_EQ(RuleSet::parse(c.rules).match(c.path, c.is_folder).verdict, c.verdict);
  }
}

TEST(IgnoreRules, MalformedLinesAreReportedAndTheOthersStay) {
  const RuleSet set = RuleSet::parse("ok.md\n[broken\nalso\\\nfine/\n");
  ASSERT_EQ(set.problems().size(), 2u);
  EXPECT_EQ(set.problems()[0].line, 2u);
  EXPECT_EQ(set.problems()[0].text, "[broken");
  EXPECT_EQ(set.problems()[1].line, 3u);
  EXPECT_EQ(set.rules().size(), 4u);
  EXPECT_EQ(set.match("ok.md", false).verdict, Verdict::ignore);
  EXPECT_EQ(set.match("fine", true).verdict, Verdict::ignore);
  EXPECT_EQ(set.match("[broken", false).verdict, Verdict::none);
}

}  // namespace
}  // namespace orvane::vault::ignore
