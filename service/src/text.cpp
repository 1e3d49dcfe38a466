/*
 * Small byte-level text helpers; each works on single bytes, so multi-byte UTF-8 characters are
 * folded or encoded byte by byte.
 */
#include "text.hpp"

#include <cctype>

namespace orvane::service {

namespace {
constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";
}  // namespace

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string percent_encode(std::string_view text, std::string_view kept) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
        kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // Example: a space gives "%20", and "é", two bytes in UTF-8, gives "%C3%A9".
      out += kUpperDigits[c >> 4];
      out += kUpperDigits[c & 15];
    }
  }
  return out;
}

std::string hex_lower(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kLowerDigits[c >> 4];
    out += kLowerDigits[c & 15];
  }
  return out;
}

std::string with_query(const std::string& url, const std::string& query) {
  // Example: "/a" with "b=1" gives "/a?b=1"; "/a?x=2" with "b=1" gives "/a?x=2&b=1".
  return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

}  // namespace orvane::service
