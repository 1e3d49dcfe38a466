/*
 * Turns a request address into the path a page source is asked for. It cuts query and fragment,
 * checks and strips the origin, decodes percent escapes and replaces invalid UTF-8.
 */
#include "platform/app/ipc/page_request.hpp"

#include "common/utf8.hpp"
#include "platform/app/ipc/app_origin.hpp"

namespace orvane {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a non-hex character, which leaves the "%" as literal text.
  return -1;
}

// Replaces each byte that does not start a valid UTF-8 sequence with U+FFFD.
std::string repair_utf8(const std::string& bytes) {
  // Valid input is returned unchanged. Otherwise each position takes the longest valid slice of up
  // to four bytes, and an unmatched byte becomes one U+FFFD.
  if (is_valid_utf8(bytes)) return bytes;
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool matched = false;
    for (std::size_t length = 4; length >= 1; --length) {
      if (i + length <= bytes.size() && is_valid_utf8(std::string_view(bytes).substr(i, length))) {
        out.append(bytes, i, length);
        i += length;
        matched = true;
        break;
      }
    }
    if (!matched) {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For example, "%4A" gives 4*16+10 = 74, the byte 'J'.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return repair_utf8(out);
}

std::string page_request_path(std::string_view url) {
  const auto cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  if (!is_app_origin(url)) return "/";
  url.remove_prefix(std::string_view(kAppOrigin).size());
  std::string path = percent_decode(url);
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  return path;
}

}  // namespace orvane
