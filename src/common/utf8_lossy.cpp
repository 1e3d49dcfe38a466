#include "common/utf8_lossy.hpp"

namespace orvane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How long a sequence that begins with lead must be, 0 when lead cannot begin one.
int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The second byte's range is narrower after some leads: that is what rules out overlong
// forms, surrogates and code points above U+10FFFF.
bool valid_second(unsigned char lead, unsigned char byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

}  // namespace

std::string to_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = sequence_length(lead);
    if (length == 1) {
      text += bytes[i++];
      continue;
    }
    if (length == 0) {
      text += kReplacement;
      ++i;
      continue;
    }
    // Take as many bytes as still fit a valid sequence; a cut-short one becomes one U+FFFD.
    int taken = 1;
    while (taken < length && i + taken < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i + taken]);
      const bool fits = taken == 1 ? valid_second(lead, byte) : (byte & 0xC0) == 0x80;
      if (!fits) break;
      ++taken;
    }
    if (taken == length) {
      text.append(bytes.substr(i, static_cast<std::size_t>(length)));
    } else {
      text += kReplacement;
    }
    i += static_cast<std::size_t>(taken);
  }
  return text;
}

}  // namespace orvane
