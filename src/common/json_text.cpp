/*
 * Writes JSON strings and unsigned 64-bit numbers as text, in two ways: appended to a std::string,
 * or written into a buffer the caller has already sized. The string writers share a compile-time
 * table giving each byte its escape letter. They copy each run of plain bytes in one step, between
 * escapes. The size functions count exactly what the writers produce, because a buffer sized by
 * one is filled by the other.
 */
#include "common/json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace orvane {

namespace {

// For each byte: 0 when it stands as it is, else the letter after the backslash ('u' for
// the \u00xx form).
constexpr std::array<char, 256> make_escapes() {
  // Zero-initialised, so every byte left unset passes unchanged, including 0x7F and all bytes from
  // 0x80 up.
  std::array<char, 256> escapes{};
  for (int c = 0; c < 0x20; ++c) escapes[c] = 'u';
  escapes['\b'] = 'b';
  escapes['\t'] = 't';
  escapes['\n'] = 'n';
  escapes['\f'] = 'f';
  escapes['\r'] = 'r';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  return escapes;
}

constexpr std::array<char, 256> kEscapes = make_escapes();
constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  // plain_from marks where the uncopied run begins. That run is flushed only when an escape is
  // met, and once more at the end.
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char escape = kEscapes[static_cast<unsigned char>(text[i])];
    if (escape == 0) continue;
    out.append(text.data() + plain_from, i - plain_from);
    plain_from = i + 1;
    out.push_back('\\');
    out.push_back(escape);
    if (escape == 'u') {
      const auto byte = static_cast<unsigned char>(text[i]);
      out.append("00");
      out.push_back(kHexDigits[byte >> 4]);
      out.push_back(kHexDigits[byte & 0xF]);
    }
  }
  out.append(text.data() + plain_from, text.size() - plain_from);
  out.push_back('"');
}

void append_json_number(std::string& out, std::uint64_t number) {
  // Twenty characters hold the largest uint64_t value, which has 20 digits.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

std::size_t json_string_size(std::string_view text) {
  std::size_t size = text.size() + 2;
  for (const char c : text) {
    const char escape = kEscapes[static_cast<unsigned char>(c)];
    if (escape != 0) size += escape == 'u' ? 5 : 1;
  }
  return size;
}

// The caller must supply json_string_size(text) bytes. The answer is one past the last byte
// written.
char* write_json_string(char* out, std::string_view text) {
  *out++ = '"';
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char escape = kEscapes[static_cast<unsigned char>(text[i])];
    if (escape == 0) continue;
    out = std::copy(text.data() + plain_from, text.data() + i, out);
    plain_from = i + 1;
    *out++ = '\\';
    *out++ = escape;
    if (escape == 'u') {
      const auto byte = static_cast<unsigned char>(text[i]);
      *out++ = '0';
      *out++ = '0';
      *out++ = kHexDigits[byte >> 4];
      *out++ = kHexDigits[byte & 0xF];
    }
  }
  out = std::copy(text.data() + plain_from, text.data() + text.size(), out);
  *out++ = '"';
  return out;
}

std::size_t json_number_size(std::uint64_t number) {
  // For example, 0 gives 1, and 12345 takes four divisions to give 5.
  std::size_t digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

char* write_json_number(char* out, std::uint64_t number) {
  // The 20-byte limit covers any uint64_t. to_chars writes only json_number_size(number) digits.
  return std::to_chars(out, out + 20, number).ptr;
}

}  // namespace orvane
