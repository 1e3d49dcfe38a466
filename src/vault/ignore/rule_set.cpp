#include "vault/ignore/rule_set.hpp"

#include <algorithm>

#include "vault/ignore/wildmatch.hpp"

namespace orvane::vault::ignore {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kWildcards = "*?[\\";

// Cuts trailing spaces unless a backslash escapes them; the backslash stays, so the glob
// then matches that space literally. Tabs are not trimmed.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::size_t keep = line.size();
  std::size_t first_trailing_space = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (first_trailing_space == std::string_view::npos) first_trailing_space = i;
    } else {
      first_trailing_space = std::string_view::npos;
      if (line[i] == '\\') {
        if (++i == line.size()) return line;  // a lone trailing backslash: leave the line alone
      }
    }
  }
  if (first_trailing_space != std::string_view::npos) keep = first_trailing_space;
  return line.substr(0, keep);
}

std::string_view last_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool parse_rule_line(std::string_view line, Rule& rule) {
  // A NUL ends the line for git, which reads each line as a C string.
  if (const auto nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
  if (line.empty() || line.front() == '#') return false;
  line = trim_trailing_spaces(line);
  rule = Rule{};
  if (!line.empty() && line.front() == '!') {
    rule.negated = true;
    line.remove_prefix(1);
  }
  if (!line.empty() && line.back() == '/') {
    rule.folders_only = true;
    line.remove_suffix(1);
  }
  if (line.empty()) return false;  // matches nothing: "/", "!", or only spaces
  rule.anchored = line.find('/') != std::string_view::npos;
  if (rule.anchored && line.front() == '/') line.remove_prefix(1);
  rule.glob = std::string(line);
  rule.literal_prefix = std::min(rule.glob.find_first_of(kWildcards), rule.glob.size());
  rule.star_then_literal = rule.glob.size() > 1 && rule.glob.front() == '*' &&
                           rule.glob.find_first_of(kWildcards, 1) == std::string::npos;
  return true;
}

bool rule_matches(const Rule& rule, std::string_view path, bool is_folder) {
  if (rule.folders_only && !is_folder) return false;
  const std::string_view glob = rule.glob;
  if (!rule.anchored) {
    const std::string_view name = last_name(path);
    if (rule.literal_prefix == glob.size()) return name == glob;
    // A bare name holds no '/', so "*literal" is only a suffix test there.
    if (rule.star_then_literal) {
      const std::string_view suffix = glob.substr(1);
      return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    }
    return wildmatch(glob, name);
  }
  // Git compares the part before the first wildcard literally and globs only the rest, so a
  // "**" right after that part counts as starting a component ("a**/b" matches "a/x/y/b").
  const std::size_t prefix = rule.literal_prefix;
  if (path.size() < prefix || path.compare(0, prefix, glob.substr(0, prefix)) != 0) return false;
  if (prefix == glob.size()) return path.size() == prefix;
  return wildmatch(glob.substr(prefix), path.substr(prefix));
}

RuleSet RuleSet::parse(std::string_view text) {
  RuleSet set;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Rule rule;
    if (!parse_rule_line(line, rule)) continue;
    rule.line = line_number;
    if (const char* problem = wildmatch_problem(rule.glob)) {
      set.problems_.push_back(RuleProblem{line_number, std::string(line), problem});
    }
    set.rules_.push_back(std::move(rule));
  }
  return set;
}

RuleMatch RuleSet::match(std::string_view path, bool is_folder) const {
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
    if (rule_matches(*it, path, is_folder)) {
      return RuleMatch{it->negated ? Verdict::keep : Verdict::ignore, &*it};
    }
  }
  return {};
}

RuleMatch match_in_folders(std::span<const FolderRuleSet> top_down, std::string_view path,
                           bool is_folder) {
  for (auto it = top_down.rbegin(); it != top_down.rend(); ++it) {
    std::string_view below = path;
    if (!it->folder.empty()) {
      if (path.size() <= it->folder.size() || path.compare(0, it->folder.size(), it->folder) != 0 ||
          path[it->folder.size()] != '/') {
        continue;
      }
      below = path.substr(it->folder.size() + 1);
    }
    const RuleMatch match = it->rules->match(below, is_folder);
    if (match.verdict != Verdict::none) return match;
  }
  return {};
}

}  // namespace orvane::vault::ignore
