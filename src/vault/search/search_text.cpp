#include "vault/search/search_text.hpp"

#include <cstring>

#include "common/utf8.hpp"
#include "vault/listing/listing.hpp"
#include "vault/notes/names.hpp"
#include "vault/search/text_lowercase.hpp"

namespace orvane::vault {

namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The text's lines: split at '\n' with a '\r' right before it removed; a final '\n' starts no
// empty last line.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool next(std::string_view& line) {
    if (rest_.empty()) return false;
    const auto feed = rest_.find('\n');
    if (feed == std::string_view::npos) {
      line = rest_;
      rest_ = {};
      return true;
    }
    line = rest_.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rest_.remove_prefix(feed + 1);
    return true;
  }

 private:
  std::string_view rest_;
};

// The first count characters of valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation_byte(text[i])) continue;
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

bool is_quote(char c) { return c == '"' || c == '\''; }

std::string_view front_matter_value(std::string_view rest) {
  std::string_view value = trim_white_space(rest);
  while (!value.empty() && is_quote(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_quote(value.back())) value.remove_suffix(1);
  return trim_white_space(value);
}

// The heading text of a line, or an empty view when the line is no heading or has no text.
std::string_view heading_text(std::string_view line) {
  std::string_view rest = trim_white_space(line);
  if (rest.empty() || rest.front() != '#') return {};
  while (!rest.empty() && rest.front() == '#') rest.remove_prefix(1);
  return trim_white_space(rest);
}

}  // namespace

std::string search_needle(std::string_view query) {
  const std::string text = is_valid_utf8(query) ? std::string(query) : utf8_lossy(query);
  return lowercase(trim_white_space(text));
}

std::string title_from_name(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  const std::string_view stem =
      dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
  if (stem.empty() || !is_valid_utf8(stem)) return kUntitledTitle;
  return std::string(stem);
}

std::string derive_title(std::string_view file_name, std::string_view text) {
  std::string_view front_matter_title;
  Lines lines(text);
  std::string_view line;
  // Where the heading scan starts: after the front matter, or at the first line.
  Lines scan(text);
  if (lines.next(line) && trim_white_space(line) == kFrontMatterFence) {
    const std::string_view key = kFrontMatterTitleKey;
    while (lines.next(line) && trim_white_space(line) != kFrontMatterFence) {
      if (front_matter_title.empty() && line.substr(0, key.size()) == key) {
        front_matter_title = front_matter_value(line.substr(key.size()));
      }
    }
    scan = lines;
  }
  for (std::size_t seen = 0; seen < kTitleScanLines && scan.next(line); ++seen) {
    const std::string_view heading = heading_text(line);
    if (!heading.empty()) return std::string(first_characters(heading, kMaxTitleCharacters));
  }
  if (!front_matter_title.empty()) {
    return std::string(first_characters(front_matter_title, kMaxTitleCharacters));
  }
  return title_from_name(file_name);
}

std::string make_snippet(std::string_view text, std::size_t match, std::size_t length) {
  const std::size_t size = text.size();
  auto character_start = [&](std::size_t at) {
    if (at >= size) return size;
    while (at > 0 && is_continuation_byte(text[at])) --at;
    return at;
  };
  const std::size_t start =
      match <= kSnippetContextBytes ? 0 : character_start(match - kSnippetContextBytes);
  const std::size_t end = character_start(match + length + kSnippetContextBytes);
  std::string snippet;
  snippet.reserve(end - start + 6);
  if (start > 0) snippet += kSnippetCutMark;
  for (std::size_t i = start; i < end; ++i) {
    const char c = text[i];
    snippet += c == '\n' || c == '\r' ? ' ' : c;
  }
  if (end < size) snippet += kSnippetCutMark;
  return snippet;
}

TextMatcher::TextMatcher(std::string needle)
    : needle_(std::move(needle)),
      needle_ascii_(is_ascii(needle_)),
      ascii_finder_(needle_ascii_ ? needle_ : std::string()),
      filter_(needle_) {}

std::optional<TextHit> TextMatcher::match(std::string_view file_name, std::string_view text) {
  if (!needle_ascii_) return match_lowered(file_name, text, ascii_prefix_length(text));
  // One pass over the bytes as read both finds an ASCII needle and tells an ASCII text.
  const AsciiFoldFinder::Scan scan = ascii_finder_.scan(text);
  if (scan.found == std::string_view::npos) {
    if (scan.ascii_bytes != text.size()) return match_lowered(file_name, text, scan.ascii_bytes);
    // An ASCII text whose body does not hold the needle: only its title may.
    std::string title = derive_title(file_name, text);
    lowercase_into(title, lowered_);
    if (lowered_.find(needle_) == std::string::npos) return std::nullopt;
    return TextHit{std::move(title), {}};
  }
  // Everything before the end of the match is ASCII, so valid already.
  if (!is_valid_utf8(text.substr(scan.ascii_bytes))) return std::nullopt;
  std::string title = derive_title(file_name, text);
  lowercase_into(title, lowered_);
  if (lowered_.find(needle_) != std::string::npos) return TextHit{std::move(title), {}};
  return TextHit{std::move(title), make_snippet(text, scan.found, needle_.size())};
}

std::optional<TextHit> TextMatcher::match_lowered(std::string_view file_name, std::string_view text,
                                                  std::size_t ascii_bytes) {
  const bool ascii = ascii_bytes == text.size();
  // Everything before the first non-ASCII byte is valid already.
  auto valid = [&] { return ascii || is_valid_utf8(text.substr(ascii_bytes)); };
  // A text whose body cannot hold the needle needs no validation unless its title matches,
  // which spares the check of nearly every file a rare needle is not in.
  const bool body_may_match = ascii || filter_.may_match(text);
  if (body_may_match && !valid()) return std::nullopt;

  std::string title = derive_title(file_name, text);
  lowercase_into(title, lowered_);
  if (lowered_.find(needle_) != std::string::npos) {
    if (!body_may_match && !valid()) return std::nullopt;
    return TextHit{std::move(title), {}};
  }
  if (!body_may_match) return std::nullopt;

  // The lower-cased form of ASCII text is ASCII: a needle with other bytes cannot be in it.
  // (An ASCII needle in an ASCII text is found by match's own pass.)
  if (ascii) return std::nullopt;
  lowercase_into(text, lowered_);
  const void* found = ::memmem(lowered_.data(), lowered_.size(), needle_.data(), needle_.size());
  if (found == nullptr) return std::nullopt;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - lowered_.data());
  return TextHit{std::move(title), make_snippet(text, at, needle_.size())};
}

}  // namespace orvane::vault
