#include "vault/ignore/wildmatch.hpp"

#include <cstddef>
#include <optional>

namespace orvane::vault::ignore {

namespace {

// Besides yes and no, a match can prove that no later start in the text can succeed either
// (the text ran out while the pattern still wanted bytes); stars stop trying further
// positions then, which keeps patterns with many stars from backtracking exponentially.
enum class Outcome { match, no_match, text_exhausted };

// The class names git knows, over single bytes; nothing above 0x7f belongs to any of them.
std::optional<bool> in_named_class(std::string_view name, unsigned char c) {
  const bool upper = c >= 'A' && c <= 'Z';
  const bool lower = c >= 'a' && c <= 'z';
  const bool digit = c >= '0' && c <= '9';
  const bool print = c >= 0x20 && c <= 0x7e;
  const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
  if (name == "alnum") return upper || lower || digit;
  if (name == "alpha") return upper || lower;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < 0x20 || c == 0x7f;
  if (name == "digit") return digit;
  if (name == "graph") return print && c != ' ';
  if (name == "lower") return lower;
  if (name == "print") return print;
  if (name == "punct") return print && c != ' ' && !upper && !lower && !digit;
  if (name == "space") return space;
  if (name == "upper") return upper;
  if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return std::nullopt;
}

struct ClassResult {
  bool well_formed = false;
  bool matched = false;
  std::size_t end = 0;  // index just past the closing ']'
};

// Reads the class that opens at pattern[open] (a '[') and tests byte c against it.
ClassResult match_class(std::string_view pattern, std::size_t open, unsigned char c) {
  ClassResult result;
  std::size_t p = open + 1;
  bool negated = false;
  if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
    negated = true;
    ++p;
  }
  bool matched = false;
  // The previous single byte, which a following '-' turns into a range start; -1 after a
  // range or a named class.
  int previous = -1;
  bool first = true;
  for (;;) {
    if (p >= pattern.size()) return result;  // unclosed
    auto ch = static_cast<unsigned char>(pattern[p]);
    if (ch == ']' && !first) break;
    first = false;
    if (ch == '\\') {
      if (++p >= pattern.size()) return result;
      ch = static_cast<unsigned char>(pattern[p]);
      if (c == ch) matched = true;
      previous = ch;
    } else if (ch == '-' && previous >= 0 && p + 1 < pattern.size() && pattern[p + 1] != ']') {
      auto last = static_cast<unsigned char>(pattern[++p]);
      if (last == '\\') {
        if (++p >= pattern.size()) return result;
        last = static_cast<unsigned char>(pattern[p]);
      }
      if (c >= previous && c <= last) matched = true;
      previous = -1;
    } else if (ch == '[' && p + 1 < pattern.size() && pattern[p + 1] == ':') {
      // "[:name:]" up to the first ']'; without the ':' before that ']' the '[' is literal.
      const std::size_t name_start = p + 2;
      const std::size_t close = pattern.find(']', name_start);
      if (close == std::string_view::npos) return result;
      if (close < name_start + 1 || pattern[close - 1] != ':') {
        if (c == '[') matched = true;
        previous = '[';
      } else {
        const auto belongs = in_named_class(pattern.substr(name_start, close - 1 - name_start), c);
        if (!belongs) return result;  // unknown class name
        if (*belongs) matched = true;
        previous = -1;
        p = close;
      }
    } else {
      if (c == ch) matched = true;
      previous = ch;
    }
    ++p;
  }
  result.well_formed = true;
  result.matched = matched != negated && c != '/';
  result.end = p + 1;
  return result;
}

Outcome match_at(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t) {
  while (p < pattern.size()) {
    const char pc = pattern[p];
    if (t >= text.size() && pc != '*') return Outcome::text_exhausted;
    switch (pc) {
      case '\\': {
        // A trailing '\' escapes nothing and matches nothing.
        if (p + 1 >= pattern.size() || pattern[p + 1] != text[t]) return Outcome::no_match;
        p += 2;
        ++t;
        continue;
      }
      case '?':
        if (text[t] == '/') return Outcome::no_match;
        ++p;
        ++t;
        continue;
      case '[': {
        const auto cls = match_class(pattern, p, static_cast<unsigned char>(text[t]));
        if (!cls.well_formed) return Outcome::text_exhausted;  // malformed: nothing can match
        if (!cls.matched) return Outcome::no_match;
        p = cls.end;
        ++t;
        continue;
      }
      case '*': {
        std::size_t after = p + 1;
        bool crosses_slashes = false;
        if (after < pattern.size() && pattern[after] == '*') {
          while (after < pattern.size() && pattern[after] == '*') ++after;
          const bool starts_component = p == 0 || pattern[p - 1] == '/';
          const bool ends_component =
              after == pattern.size() || pattern[after] == '/' ||
              (pattern[after] == '\\' && after + 1 < pattern.size() && pattern[after + 1] == '/');
          if (starts_component && ends_component) {
            crosses_slashes = true;
            // "**/" may stand for no folder at all.
            if (after < pattern.size() && pattern[after] == '/' &&
                match_at(pattern, after + 1, text, t) == Outcome::match) {
              return Outcome::match;
            }
          }
        }
        if (after == pattern.size()) {
          if (crosses_slashes) return Outcome::match;
          return text.find('/', t) == std::string_view::npos ? Outcome::match : Outcome::no_match;
        }
        for (std::size_t start = t;; ++start) {
          const Outcome rest = match_at(pattern, after, text, start);
          if (rest != Outcome::no_match) return rest;
          if (start >= text.size()) return Outcome::text_exhausted;
          if (!crosses_slashes && text[start] == '/') return Outcome::no_match;
        }
      }
      default:
        if (pc != text[t]) return Outcome::no_match;
        ++p;
        ++t;
        continue;
    }
  }
  return t == text.size() ? Outcome::match : Outcome::no_match;
}

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view text) {
  return match_at(pattern, 0, text, 0) == Outcome::match;
}

const char* wildmatch_problem(std::string_view pattern) {
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] == '\\') {
      if (p + 1 == pattern.size()) return "trailing backslash";
      ++p;
    } else if (pattern[p] == '[') {
      const auto cls = match_class(pattern, p, 'a');
      if (!cls.well_formed) return "unclosed or unknown character class";
      p = cls.end - 1;
    }
  }
  return nullptr;
}

}  // namespace orvane::vault::ignore
