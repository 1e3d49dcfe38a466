// The rules of one ignore file (.gitignore, .ignore, info/exclude, the global excludes file),
// parsed with git's line syntax and matched with git's rules.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::vault::ignore {

// One pattern line, after git's line rules: comments and blank lines dropped, unescaped
// trailing spaces cut, a leading '!' and a trailing '/' taken off as flags.
struct Rule {
  std::string glob;           // the pattern text, leading '/' removed
  std::size_t line = 0;       // 1-based line in its file
  bool negated = false;       // "!pattern": a match keeps the path
  bool folders_only = false;  // "pattern/": only folders match
  bool anchored = false;      // it holds a '/' (besides a trailing one): matched against the whole
                              // path below its folder, not against the last name alone
  std::size_t literal_prefix = 0;  // bytes of glob before its first wildcard
  bool star_then_literal = false;  // "*" and then no wildcard, as "*.log": a suffix test
};

// A line git accepts but whose pattern can never match; the other lines stay in force.
struct RuleProblem {
  std::size_t line = 0;
  std::string text;
  std::string reason;
};

enum class Verdict { none, ignore, keep };

struct RuleMatch {
  Verdict verdict = Verdict::none;
  const Rule* rule = nullptr;  // the rule that decided; nullptr with Verdict::none
};

// Immutable once parsed; safe to share between threads.
class RuleSet {
 public:
  RuleSet() = default;
  // The whole text of an ignore file. A UTF-8 byte order mark, CRLF line ends and a last
  // line without its line feed are accepted, as git does.
  static RuleSet parse(std::string_view text);

  // Matches a path given relative to the folder that holds the file ('/'-separated, no
  // leading '/'), as a folder or a file. The last matching rule decides.
  RuleMatch match(std::string_view path, bool is_folder) const;

  bool empty() const { return rules_.empty(); }
  std::span<const Rule> rules() const { return rules_; }
  std::span<const RuleProblem> problems() const { return problems_; }

 private:
  std::vector<Rule> rules_;
  std::vector<RuleProblem> problems_;
};

// One folder's rules in a chain of folders from a top folder down.
struct FolderRuleSet {
  std::string_view folder;  // relative to the chain's top, "" for the top itself
  const RuleSet* rules = nullptr;
};

// Matches path (relative to the chain's top) against the rule sets of the folders that hold
// it, each with the path relative to its own folder: the deepest folder with a matching rule
// decides. Folders of the chain that do not hold path are passed over.
RuleMatch match_in_folders(std::span<const FolderRuleSet> top_down, std::string_view path,
                           bool is_folder);

// One line alone (no line feed), or nothing for a blank line or a comment.
bool parse_rule_line(std::string_view line, Rule& rule);

// Whether a single rule matches, without looking at its negation.
bool rule_matches(const Rule& rule, std::string_view path, bool is_folder);

}  // namespace orvane::vault::ignore
