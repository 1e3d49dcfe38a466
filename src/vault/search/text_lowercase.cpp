/*
 * Lower-cases UTF-8 text the way search compares it, and measures its ASCII prefix. lowercase_into
 * alternates between an ASCII run, found by ascii_prefix and lowered eight bytes at a time, and
 * one decoded character that is copied, replaced or mapped. A text holding a capital sigma is
 * lowered whole by ICU instead. Outputs are cleared and refilled so callers reuse their storage.
 */
#include "vault/search/text_lowercase.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

#include "vault/search/character_lowering.hpp"

namespace orvane::vault {

namespace {

constexpr std::string_view kCapitalSigma = "\xCE\xA3";  // U+03A3
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Answers the index of the first byte at or above 0x80, or n when there is none; the wide steps
// only skip whole blocks, and the byte loop finds the exact position inside the block that stopped
// them.
std::size_t ascii_prefix(const char* p, std::size_t n) {
  std::size_t i = 0;
  // Whole texts are tested here before they are searched: 32 bytes a step while all are ASCII.
  for (; i + 32 <= n; i += 32) {
    std::uint64_t words[4];
    std::memcpy(words, p + i, 32);
    if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) break;
  }
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + i, 8);
    if ((word & kHighBits) != 0) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

// Eight bytes at a time: a byte from 'A' to 'Z' gains 0x20, every other byte stays.
void append_ascii_lowered(const char* src, std::size_t n, std::string& out) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kToPastZ = 0x2525252525252525ull;  // 0x7F - 'Z'
  constexpr std::uint64_t kToFromA = 0x3F3F3F3F3F3F3F3Full;  // 0x80 - 'A'
  const std::size_t at = out.size();
  out.resize(at + n);
  char* to = out.data() + at;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, src + i, 8);
    const std::uint64_t low = word & kLow7;
    // Per byte, low + kToFromA sets bit 7 when low is at least 'A', and low + kToPastZ sets it
    // when low is past 'Z'; neither carries into the next byte, since low is at most 0x7F, and
    // ~word drops non-ASCII bytes. For 'M' (0x4D): 0x8C has bit 7, 0x72 does not, so 0x80 shifts
    // to 0x20, giving 0x6D.
    const std::uint64_t upper = (low + kToFromA) & ~(low + kToPastZ) & ~word & kHighBits;
    word |= upper >> 2;
    std::memcpy(to + i, &word, 8);
  }
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(src[i]);
    to[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  }
}

// The full mapping of one character that has a lower-case form (one that may be longer than a
// single character, as U+0130 is).
void append_lowered_character(UChar32 c, std::string& out) {
  UChar32 points[kLongestCharacterLowering];
  const int count = lower_character(c, points);
  // A negative count means no full mapping was given, so the simple one-to-one mapping stands in.
  if (count < 0) {
    append_code_point(u_tolower(c), out);
    return;
  }
  for (int i = 0; i < count; ++i) append_code_point(points[i], out);
}

void lowercase_whole(std::string_view text, std::string& out) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toLower(icu::Locale::getRoot());
  // toUTF8String appends, so out is emptied first.
  out.clear();
  wide.toUTF8String(out);
}

}  // namespace

std::size_t ascii_prefix_length(std::string_view text) {
  return ascii_prefix(text.data(), text.size());
}

bool is_ascii(std::string_view text) {
  return ascii_prefix(text.data(), text.size()) == text.size();
}

void ascii_lowercase_into(std::string_view text, std::string& out) {
  out.clear();
  append_ascii_lowered(text.data(), text.size(), out);
}

void lowercase_into(std::string_view text, std::string& out) {
  // The sigma's lowered form depends on its neighbours, so ICU judges the whole text.
  if (text.find(kCapitalSigma) != std::string_view::npos) {
    lowercase_whole(text, out);
    return;
  }
  out.clear();
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t at = 0;
  while (at < length) {
    const auto run =
        static_cast<int32_t>(ascii_prefix(text.data() + at, static_cast<std::size_t>(length - at)));
    append_ascii_lowered(text.data() + at, static_cast<std::size_t>(run), out);
    at += run;
    if (at == length) break;
    const int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    // For an ill-formed sequence U8_NEXT gives a negative c and has already moved at past it.
    if (c < 0) {
      out += kReplacement;
    } else if (u_tolower(c) == c) {
      out.append(text.data() + start, static_cast<std::size_t>(at - start));
    } else {
      append_lowered_character(c, out);
    }
  }
}

std::string lowercase(std::string_view text) {
  std::string out;
  lowercase_into(text, out);
  return out;
}

}  // namespace orvane::vault
