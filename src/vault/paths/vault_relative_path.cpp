/*
 * Gives a path's text relative to a vault root. Both are split with components(), the root's
 * components must equal the path's leading ones, and the rest is joined with '/'. It is then
 * passed through utf8_lossy, which walks the bytes with sequence_length, copying valid sequences
 * and replacing each invalid part.
 */
#include "vault/paths/vault_relative_path.hpp"

#include <vector>

namespace orvane::vault {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid sequence that starts at p, or of the maximal invalid part (at
// least 1) with valid set false.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end, bool& valid) {
  const unsigned char lead = *p;
  valid = true;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF never lead a valid sequence, so they fall to the last
  // branch as one-byte invalid parts.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A narrowed second-byte range turns away overlong forms (after 0xE0 or 0xF0), surrogates
    // (0xED) and code points above U+10FFFF (0xF4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const bool in_range =
        p + i < end && p[i] >= (i == 1 ? low : 0x80) && p[i] <= (i == 1 ? high : 0xBF);
    if (!in_range) {
      valid = false;
      // The lead and the continuations read so far form one invalid part: E2 82 41 gives 2, and 41
      // is then read on its own.
      return i;
    }
  }
  return length;
}

// Components of a path: a leading '/' is one, '/' separates the others, and empty or "."
// parts drop out except a leading ".", as in "./notes".
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  if (!path.empty() && path.front() == '/') {
    parts.push_back("/");
    i = 1;
  }
  while (i <= path.size()) {
    const auto slash = path.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view part = path.substr(i, end - i);
    if (!part.empty() && (part != "." || parts.empty())) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    i = slash + 1;
  }
  return parts;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    bool valid = false;
    const std::size_t length = sequence_length(p, end, valid);
    if (valid) {
      text.append(reinterpret_cast<const char*>(p), length);
    } else {
      text += kReplacement;
    }
    p += length;
  }
  return text;
}

std::string vault_relative_path(std::string_view root, std::optional<std::string_view> path) {
  if (!path) return "";
  const auto root_parts = components(root);
  const auto path_parts = components(*path);
  // Equal counts pass, so the root itself gives an empty rest. Comparing whole components keeps
  // /vault from matching /vaultx/a.
  if (path_parts.size() < root_parts.size()) return "";
  for (std::size_t i = 0; i < root_parts.size(); ++i) {
    if (root_parts[i] != path_parts[i]) return "";
  }
  std::string rest;
  for (std::size_t i = root_parts.size(); i < path_parts.size(); ++i) {
    if (!rest.empty()) rest += '/';
    rest += path_parts[i];
  }
  std::string text = utf8_lossy(rest);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace orvane::vault
