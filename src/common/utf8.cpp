#include "common/utf8.hpp"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace orvane {

bool is_valid_utf8(std::string_view bytes) {
  // Each form checked on its own with no loop over continuation bytes, and ASCII eight bytes
  // at a time: search validates every file it reads, so this runs over the whole vault.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, 8);
      if ((word & kHighBits) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // Two bytes from 0xC2 on are never overlong and never past U+07FF.
      if (end - p < 2 || !continuation(p[1])) return false;
      p += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      if (end - p < 3 || !continuation(p[1]) || !continuation(p[2])) return false;
      const std::uint32_t code =
          (std::uint32_t{lead & 0x0Fu} << 12) | (std::uint32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
      if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) return false;
      p += 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      if (end - p < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) {
        return false;
      }
      const std::uint32_t code = (std::uint32_t{lead & 0x07u} << 18) |
                                 (std::uint32_t{p[1] & 0x3Fu} << 12) |
                                 (std::uint32_t{p[2] & 0x3Fu} << 6) | (p[3] & 0x3Fu);
      if (code < 0x10000 || code > 0x10FFFF) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + 16);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t at = 0;
  while (at < length) {
    const std::int32_t start = at;
    UChar32 c = 0;
    // U8_NEXT skips one maximal ill-formed subpart at a time, as the Unicode standard
    // recommends for replacement.
    U8_NEXT(data, at, length, c);
    if (c < 0) {
      text += "\xEF\xBF\xBD";
    } else {
      text.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    }
  }
  return text;
}

}  // namespace orvane
