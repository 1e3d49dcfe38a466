/*
 * Converts file-name bytes into valid UTF-8 text, copying each well-formed sequence and replacing
 * each ill-formed one with U+FFFD. lead_of gives, for a lead byte, the sequence length and the
 * allowed range of the byte after it. Those ranges exclude overlong forms, surrogates and values
 * above U+10FFFF. utf8_lossy checks the following bytes against those ranges.
 */
#include "watcher/lossy_utf8.hpp"

#include <cstddef>

namespace orvane::watcher {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bounds of the second byte after a lead byte; later continuation bytes are 0x80..0xBF.
struct Lead {
  int length;
  unsigned char low;
  unsigned char high;
};

Lead lead_of(unsigned char byte) {
  // 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall through to the invalid
  // case.
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  // After 0xE0 the second byte must be at least 0xA0; a lower one would encode a value that fits
  // in two bytes.
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  // Length 0 marks a continuation byte or a byte that never leads, 0xF5 to 0xFF among them, and
  // each is replaced on its own.
  return {0, 0, 0};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      ++at;
      continue;
    }
    const Lead lead = lead_of(byte);
    std::size_t taken = 1;
    bool complete = lead.length > 0;
    for (int i = 1; complete && i < lead.length; ++i) {
      // Input that ends mid-sequence turns the bytes taken so far into one replacement.
      if (at + taken >= bytes.size()) {
        complete = false;
        break;
      }
      const auto next = static_cast<unsigned char>(bytes[at + taken]);
      const unsigned char low = i == 1 ? lead.low : 0x80;
      const unsigned char high = i == 1 ? lead.high : 0xBF;
      // The offending byte is not taken, so it is read again as a possible start: bytes E2 41 give
      // U+FFFD followed by "A".
      if (next < low || next > high) {
        complete = false;
        break;
      }
      ++taken;
    }
    if (complete) {
      text.append(bytes.substr(at, taken));
    } else {
      text += kReplacement;
    }
    // taken is at least 1, so the loop always advances.
    at += taken;
  }
  return text;
}

}  // namespace orvane::watcher
