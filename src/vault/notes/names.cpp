/*
 * Turns typed titles and imported file names into file names, and builds the numbered candidates
 * that callers try in order. Titles are decoded to code points with ICU, cleaned and re-encoded.
 * Byte-level helpers then cut stems to the name byte limit and trim white space without decoding
 * the whole text.
 */
#include "vault/notes/names.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

#include "common/utf8.hpp"

namespace orvane::vault {

namespace {

using CodePoints = std::vector<UChar32>;

// Invalid bytes become U+FFFD, so every title yields some stem.
CodePoints decode(std::string_view text) {
  CodePoints points;
  // Reserving by byte count is enough, because code points never outnumber bytes.
  points.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT reports an ill-formed sequence as a negative value and moves past it.
    points.push_back(c < 0 ? 0xFFFD : c);
  }
  return points;
}

std::string encode(const CodePoints& points, std::size_t begin, std::size_t end) {
  std::string text;
  for (std::size_t i = begin; i < end; ++i) {
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    // Each point here is U+FFFD or a value decoded by U8_NEXT, and the buffer holds U8_MAX_LENGTH
    // bytes.
    U8_APPEND_UNSAFE(buffer, length, points[i]);
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
  }
  return text;
}

bool is_reserved(UChar32 c) {
  switch (c) {
    case '"':
    case '%':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      // This covers the C0 controls, DEL and the C1 range 0x80 to 0x9F.
      return c < 0x20 || (c >= 0x7F && c <= 0x9F);
  }
}

bool is_white_space(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

// Narrows [begin, end) while the ends match.
template <typename Predicate>
void trim(const CodePoints& points, std::size_t& begin, std::size_t& end, Predicate match) {
  while (begin < end && match(points[begin])) ++begin;
  while (end > begin && match(points[end - 1])) --end;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string title_to_file_stem(std::string_view title) {
  CodePoints points = decode(title);
  for (auto& c : points) {
    if (is_reserved(c)) c = '-';
  }
  std::size_t begin = 0;
  std::size_t end = points.size();
  // White space is trimmed again after the dots because dots can hide it. For example, ". Plan"
  // loses its dot and becomes " Plan", and only the third trim leaves "Plan".
  trim(points, begin, end, is_white_space);
  trim(points, begin, end, [](UChar32 c) { return c == '.'; });
  trim(points, begin, end, is_white_space);

  CodePoints folded;
  for (std::size_t i = begin; i < end; ++i) {
    if (!is_white_space(points[i])) {
      folded.push_back(points[i]);
    } else if (!is_white_space(points[i - 1])) {
      // The first of a run becomes one space and the rest is dropped. A run never starts
      // the trimmed text, so points[i - 1] lies inside it.
      folded.push_back(' ');
    }
  }
  if (folded.empty()) return kUntitledStem;
  // The 80-character cap counts code points, not bytes; fit_stem_to_name_limit applies the byte
  // limit later.
  return encode(folded, 0, std::min(folded.size(), kMaxStemCharacters));
}

std::string fit_stem_to_name_limit(std::string stem, std::size_t suffix_bytes) {
  if (stem.size() + suffix_bytes <= kMaxNameBytes) return stem;
  // Example: a 300-byte stem with an 8-byte suffix gives cut 247. If byte 247 continues a
  // character, the loop steps back to that character's lead byte so no character is split.
  // stem[cut] is in range because the stem is longer than cut here.
  std::size_t cut = suffix_bytes < kMaxNameBytes ? kMaxNameBytes - suffix_bytes : 0;
  while (cut > 0 && is_continuation_byte(stem[cut])) --cut;
  if (cut == 0) {
    // Not even one character fits: keep the first one whole.
    cut = 1;
    while (cut < stem.size() && is_continuation_byte(stem[cut])) ++cut;
  }
  stem.resize(cut);
  return stem;
}

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    // An invalid sequence stops the scan, so it is kept as text.
    if (c < 0 || !is_white_space(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c = 0;
    // U8_PREV never reads before begin, so white space already trimmed from the front is not
    // scanned again.
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !is_white_space(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string note_extension(std::string_view file_name) {
  const auto dot = file_name.find_last_of('.');
  // A name like ".md", whose only dot comes first, has no extension and gets "md".
  if (dot == std::string_view::npos || dot == 0) return kDefaultNoteExtension;
  const std::string_view extension = file_name.substr(dot + 1);
  if (extension.empty() || !is_valid_utf8(extension)) return kDefaultNoteExtension;
  return std::string(extension);
}

std::string note_candidate(std::string_view stem, std::string_view extension, int n) {
  std::string name(stem);
  // For n = 2 this gives "Plan-2.md".
  if (n > 1) name += "-" + std::to_string(n);
  name += '.';
  name += extension;
  return name;
}

SplitName split_import_name(std::string_view file_name) {
  const auto dot = file_name.find_last_of('.');
  // A leading dot, as in ".env", leaves the whole name as the stem.
  if (dot == std::string_view::npos || dot == 0) return {std::string(file_name), false, ""};
  return {std::string(file_name.substr(0, dot)), true, std::string(file_name.substr(dot + 1))};
}

std::string import_candidate(const SplitName& name, int n) {
  std::string candidate = name.stem;
  // For "report.pdf" and n = 3 this gives "report 3.pdf". "a." with n = 2 gives "a 2.", keeping
  // its empty extension.
  if (n > 1) candidate += " " + std::to_string(n);
  if (name.has_extension) {
    candidate += '.';
    candidate += name.extension;
  }
  return candidate;
}

}  // namespace orvane::vault
