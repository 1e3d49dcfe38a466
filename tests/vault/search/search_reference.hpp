// A plain second implementation of search's rules, written step by step without any of the
// fast path's shortcuts: whole texts lower-cased through ICU, lines split into a list,
// characters counted as decoded code points, and a sequential pass over the listing. The
// property tests hold the real search to it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "vault/listing/listing.hpp"
#include "vault/search/search.hpp"

namespace orvane::testing::reference {

// Decodes UTF-8 into code points with ICU's U8_NEXT, which advances i past each sequence and gives
// a negative value for an ill-formed one. Each such sequence becomes one U+FFFD, so trim and
// first_characters can count characters rather than bytes.
inline std::u32string decode(const std::string& text) {
  std::u32string points;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    points.push_back(static_cast<char32_t>(c < 0 ? 0xFFFD : c));
  }
  return points;
}

// Re-encodes each code point through a buffer of U8_MAX_LENGTH bytes, enough for one character.
// The points come from decode, so each is a scalar value or U+FFFD.
inline std::string encode(const std::u32string& points) {
  std::string text;
  for (char32_t c : points) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
    text.append(buffer, static_cast<std::size_t>(length));
  }
  return text;
}

// The whole text to UTF-16, lower-cased with the root locale, and back.
inline std::string lowercase(const std::string& text) {
  // The first call only measures. With no destination it reports the UTF-16 length in wide_length,
  // and it puts U+FFFD in place of each ill-formed byte sequence instead of failing.
  UErrorCode status = U_ZERO_ERROR;
  int32_t wide_length = 0;
  u_strFromUTF8WithSub(nullptr, 0, &wide_length, text.data(), static_cast<int32_t>(text.size()),
                       0xFFFD, nullptr, &status);
  std::u16string wide(static_cast<std::size_t>(wide_length), u'\0');
  // ICU functions do nothing when status already holds an error, and the measuring call leaves a
  // buffer-overflow code, so status is reset before each real call.
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), wide_length, nullptr, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  // Lower-casing can lengthen text: İ is one UTF-16 unit and lowers to i plus a combining dot, two
  // units. The empty locale string selects the root rules, so no language-specific mapping
  // applies.
  std::u16string lowered(wide.size() * 3 + 1, u'\0');
  status = U_ZERO_ERROR;
  const int32_t lowered_length =
      u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), wide.data(),
                   static_cast<int32_t>(wide.size()), "", &status);
  // One UTF-16 unit needs at most three UTF-8 bytes and a surrogate pair needs four, so three
  // bytes per unit always suffice. The resize below cuts the string to the bytes written.
  std::string out(static_cast<std::size_t>(lowered_length) * 3 + 1, '\0');
  int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lowered.data(),
              lowered_length, &status);
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

// Strips Unicode White_Space from both ends, so no-break and ideographic spaces go as well as
// ASCII blanks. Because the text is decoded first, ill-formed bytes come back as U+FFFD, so a
// query with a stray byte cannot equal valid text.
inline std::string trim(const std::string& text) {
  std::u32string points = decode(text);
  std::size_t begin = 0;
  std::size_t end = points.size();
  while (begin < end && u_isUWhiteSpace(static_cast<UChar32>(points[begin]))) ++begin;
  while (end > begin && u_isUWhiteSpace(static_cast<UChar32>(points[end - 1]))) --end;
  return encode(points.substr(begin, end - begin));
}

// Keeps count characters, not bytes: 120 é give 240 bytes.
inline std::string first_characters(const std::string& text, std::size_t count) {
  const std::u32string points = decode(text);
  return encode(points.substr(0, std::min(count, points.size())));
}

// Splits only at \n, dropping one \r before it, so CRLF lines equal LF ones while a lone \r stays
// inside its line. A last piece with no newline is added only if it is non-empty, so "a\n" and "a"
// both give one line and "" gives none.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (!current.empty() && current.back() == '\r') current.pop_back();
      lines.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// Cuts at the last dot unless that dot is the first byte: "a.b.md" gives "a.b", "x." gives "x",
// and ".hidden" stays whole.
inline std::string stem_title(const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
  if (stem.empty() || !is_valid_utf8(stem)) return "Untitled";
  return stem;
}

// A heading within the first 40 lines after any front matter wins over a front-matter title, which
// in turn wins over the file name's stem.
inline std::string title(const std::string& name, const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  std::size_t scan_from = 0;
  std::optional<std::string> front_matter_title;
  // Front matter starts only when the very first line trims to ---.
  if (!lines.empty() && trim(lines[0]) == "---") {
    std::size_t i = 1;
    for (; i < lines.size() && trim(lines[i]) != "---"; ++i) {
      // Only the first non-empty title is kept, but the loop goes on so that it finds the closing
      // fence.
      if (front_matter_title) continue;
      // The key must start the line and be lower-case, so " title:" and "Title:" are not read.
      if (lines[i].rfind("title:", 0) != 0) continue;
      // Takes what follows the six bytes of "title:" and trims it. Then every quote on each end is
      // stripped rather than matched pairs, so "It's "fine"" gives It's "fine, and the result is
      // trimmed again.
      std::string value = trim(lines[i].substr(6));
      while (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.erase(0, 1);
      while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.pop_back();
      value = trim(value);
      if (!value.empty()) front_matter_title = first_characters(value, 120);
    }
    // With no closing fence, i equals the line count, so the heading scan below sees nothing and
    // the front-matter title or the stem is used.
    scan_from = i + 1;  // after the closing line, or past the end
  }
  for (std::size_t i = scan_from; i < lines.size() && i < scan_from + 40; ++i) {
    const std::string line = trim(lines[i]);
    // Any trimmed line that starts with # is a candidate heading. All leading hashes are removed
    // and no space is needed, so "#tag" gives "tag" and "# C# notes" keeps its inner hash. Lines
    // made only of hashes are passed over.
    if (line.empty() || line[0] != '#') continue;
    const auto text_start = line.find_first_not_of('#');
    const std::string heading =
        text_start == std::string::npos ? "" : trim(line.substr(text_start));
    if (!heading.empty()) return first_characters(heading, 120);
  }
  if (front_matter_title) return *front_matter_title;
  return stem_title(name);
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the character that holds
// byte at. An offset at or past the end gives the text's size.
inline std::size_t character_start(const std::string& text, std::size_t at) {
  if (at >= text.size()) return text.size();
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// Takes a window of 40 bytes on each side of the match, with both ends moved back to a character
// start. Each \n or \r becomes one space, so CRLF gives two, and an ellipsis marks each cut end.
// For example, m 10 and n 6 in 200 bytes give start 0 and end 56, with an ellipsis after only.
inline std::string snippet(const std::string& text, std::size_t m, std::size_t n) {
  const std::size_t start = m <= 40 ? 0 : character_start(text, m - 40);
  const std::size_t end = character_start(text, m + n + 40);
  std::string body = text.substr(start, end - start);
  for (char& c : body) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return (start > 0 ? "\xE2\x80\xA6" : "") + body + (end < text.size() ? "\xE2\x80\xA6" : "");
}

// An all-white-space query gives an empty needle, which search answers with no hits.
inline std::string needle(const std::string& query) { return lowercase(trim(query)); }

// An empty snippet marks a match in the title.
struct Hit {
  std::string title;
  std::string snippet;
  bool operator==(const Hit&) const = default;
};

inline std::optional<Hit> match(const std::string& name, const std::string& text,
                                const std::string& needle) {
  // Text that is not valid UTF-8 never matches, even when its title would.
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string t = title(name, text);
  // The title is tried first, so a title match never looks at the body and gets no snippet.
  if (lowercase(t).find(needle) != std::string::npos) return Hit{t, ""};
  // The offset is found in the lowered text but used to cut the text as read, so lower-casing that
  // changes byte lengths shifts the window. For example, 30 İ take 60 bytes as read and 90 once
  // lowered.
  const auto m = lowercase(text).find(needle);
  if (m == std::string::npos) return std::nullopt;
  return Hit{t, snippet(text, m, needle.size())};
}

// The whole search, one file after another in listing order.
inline Result<std::vector<vault::SearchHit>> search(const std::string& vault,
                                                    const std::string& query,
                                                    const vault::WalkSettings& settings) {
  struct stat info {};
  // This check comes before the needle, so an empty query on a missing vault still fails.
  if (::stat(vault.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return fail("vault is not a directory: " + vault);
  }
  const std::string wanted = needle(query);
  if (wanted.empty()) return std::vector<vault::SearchHit>{};
  auto listing = vault::list_vault(vault, settings);
  if (!listing) return listing.error();
  std::vector<vault::SearchHit> hits;
  for (const auto& file : listing->files) {
    // Ignored entries and files over 2 MiB are skipped; a file of exactly 2097152 bytes is still
    // read.
    if (file.ignored || file.size > 2097152) continue;
    std::ifstream in(vault + "/" + file.path, std::ios::binary);
    // A file that cannot be opened is passed over without failing the search.
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    // For a top-level path, rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    const std::string name = file.path.substr(file.path.rfind('/') + 1);
    auto hit = match(name, text.str(), wanted);
    if (!hit) continue;
    hits.push_back(vault::SearchHit{file.path, hit->title, hit->snippet});
    // The answer stops at 50 hits, in listing order.
    if (hits.size() == 50) break;
  }
  return hits;
}

// The answer as lines to compare in a test: path, title and snippet of each hit.
inline std::string describe(const std::vector<vault::SearchHit>& hits) {
  // Each hit becomes one " | "-separated line, so two answers compare as single strings and a
  // mismatch prints every hit.
  std::string text;
  for (const auto& hit : hits) text += hit.path + " | " + hit.title + " | " + hit.snippet + "\n";
  return text;
}

// Sets the access and modification times to the same whole second, which the tests use to give
// files distinct or shared times.
inline void set_mtime(const std::string& path, std::time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace orvane::testing::reference
