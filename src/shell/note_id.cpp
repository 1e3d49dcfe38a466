/*
 * Checks a captured note's id against ordered text rules and reports the first one broken. The
 * length test bounds the id before decode makes one ICU U8_NEXT pass. That pass records
 * well-formedness, the first and last code points and any control character. The later rules are
 * byte searches on the raw text.
 */
#include "shell/note_id.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace orvane::shell {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The C0 and C1 control characters and DEL (general category Cc).
bool is_control(UChar32 c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

struct Decoded {
  bool well_formed = true;
  bool has_control = false;
  UChar32 first = 0;
  UChar32 last = 0;
};

// One pass over the code points: what the encoding, trimming and control rules need.
Decoded decode(std::string_view text) {
  Decoded decoded;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  bool first = true;
  while (at < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    // U8_NEXT yields a negative code point for an ill-formed sequence; decoding stops there, and
    // the caller checks well_formed before using the other fields.
    if (c < 0) {
      decoded.well_formed = false;
      return decoded;
    }
    if (first) decoded.first = c;
    first = false;
    decoded.last = c;
    if (is_control(c)) decoded.has_control = true;
  }
  return decoded;
}

}  // namespace

bool contains_backslash(std::string_view text) { return text.find('\\') != std::string_view::npos; }

bool has_parent_component(std::string_view text) {
  std::size_t start = 0;
  // Using <= also visits the empty piece after a trailing separator; "a/../b" is split into "a",
  // then "..", and returns true there, while "a..b" is one piece and passes.
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    if (text.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool is_windows_absolute(std::string_view text) {
  if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) return true;
  return text.size() >= 3 && is_ascii_letter(text[0]) && text[1] == ':' && is_separator(text[2]);
}

std::optional<NoteIdRule> broken_note_id_rule(std::string_view id) {
  // Checked first so the cast to a 32-bit length inside decode cannot overflow.
  if (id.empty() || id.size() > kMaxNoteIdBytes) return NoteIdRule::kLength;
  const Decoded decoded = decode(id);
  if (!decoded.well_formed) return NoteIdRule::kEncoding;
  if (u_isUWhiteSpace(decoded.first) || u_isUWhiteSpace(decoded.last)) return NoteIdRule::kTrimmed;
  if (decoded.has_control) return NoteIdRule::kControl;
  if (id.find("://") != std::string_view::npos) return NoteIdRule::kScheme;
  // Runs before the Windows test, so "C:\x" reports kBackslash and only "C:/x" or "//server" reach
  // kWindowsAbsolute.
  if (contains_backslash(id)) return NoteIdRule::kBackslash;
  if (is_windows_absolute(id)) return NoteIdRule::kWindowsAbsolute;
  if (has_parent_component(id)) return NoteIdRule::kParent;
  return std::nullopt;
}

}  // namespace orvane::shell
