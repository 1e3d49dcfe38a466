/*
 * Turns a URL of the application's scheme into a request path, and a request path into an asset
 * key. request_path_from_url cuts the query and fragment, checks the origin and passes the rest to
 * percent_decode_lossy. That decodes escapes into raw bytes and hands them to to_utf8_lossy, which
 * walks them with sequence_length, keeping each well-formed UTF-8 sequence and writing one U+FFFD
 * per maximal ill-formed prefix. asset_key_from_path then rebuilds a path from its non-empty
 * segments.
 */
#include "config/page_request.hpp"

#include <cstdint>
#include <optional>

namespace orvane::config {

namespace {

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The default bounds are the plain continuation range; sequence_length narrows them for the second
// byte only.
bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xbf) {
  return byte >= low && byte <= high;
}

constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";

// The length of the well-formed sequence starting at bytes[i], or, when it is ill-formed, the
// negated length of its maximal ill-formed prefix (at least one byte).
int sequence_length(std::string_view bytes, std::size_t i) {
  const auto byte_at = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const unsigned char lead = byte_at(i);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // no overlong forms
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
  } else {
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF never start a sequence, so each is one ill-formed byte
    // on its own.
    return -1;
  }
  int taken = 1;
  for (; taken < length; ++taken) {
    // A sequence cut off by the end of the input is ill-formed over the bytes it had: "\xe2\x82"
    // at the end gives -2 and one U+FFFD.
    if (i + static_cast<std::size_t>(taken) >= bytes.size()) return -taken;
    const unsigned char next = byte_at(i + static_cast<std::size_t>(taken));
    // Only the byte right after the lead has lead-specific bounds; later bytes take the plain
    // range.
    const bool fits = taken == 1 ? is_continuation(next, low, high) : is_continuation(next);
    if (!fits) return -taken;
  }
  return length;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const int length = sequence_length(bytes, i);
    if (length > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      out.append(kReplacementCharacter);
      // Skipping the negated length replaces the whole prefix with one U+FFFD, and the byte that
      // broke it is read again as a possible lead.
      i += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must be present, so "%4" at the end of the text stays as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      auto high = hex_value(text[i + 1]);
      auto low = hex_value(text[i + 2]);
      if (high && low) {
        // "%41" gives 4 * 16 + 1 = 65. An escaped "%2F" becomes a real "/", which
        // asset_key_from_path then treats as a separator.
        decoded.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  // Validation runs after decoding because escapes can produce any byte value.
  return to_utf8_lossy(decoded);
}

std::string request_path_from_url(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  const std::string_view origin = kAppPageOrigin;
  if (!url.starts_with(origin)) return "";
  std::string_view path = url.substr(origin.size());
  // "orvane://localhostile/x" names another host, not a path of ours.
  if (!path.empty() && path.front() != '/') return "";
  std::string decoded = percent_decode_lossy(path);
  if (decoded.empty()) decoded = "/";
  return decoded;
}

std::string asset_key_from_path(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The loop runs one past the end so that the last segment is flushed: "a\\b//c/" gives "/a/b/c".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) {
        key += '/';
        key.append(path.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  // An empty path, or one made only of separators, gives "/".
  return key.empty() ? "/" : key;
}

}  // namespace orvane::config
