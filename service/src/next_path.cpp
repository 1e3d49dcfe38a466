/*
 * Checks a return path in three stages: raw characters first, then percent-encoded forbidden
 * characters, repeating the check after each collapse of "%25" to "%". Last, the path is resolved
 * the way a browser would resolve it, and it must not be /auth or below. A passing path is
 * returned unchanged, so every check judges the exact text the browser will follow.
 */
#include "next_path.hpp"

#include <cctype>
#include <vector>

#include "text.hpp"

namespace orvane::service {
namespace {

// Bounds the decoding loop. A path with more layers of "%25" than this is refused outright.
constexpr int kDecodeRounds = 8;

// %00-%1F, %7F and %5C (backslash), in either case.
bool has_encoded_forbidden(const std::string& text) {
  // The bound i + 2 < size keeps both characters after '%' in range; a '%' in the last two
  // positions is never examined.
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != '%') continue;
    char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    char b = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
    // A first digit of 0 or 1 covers the codes 0x00 through 0x1F.
    if ((a == '0' || a == '1') && std::isxdigit(static_cast<unsigned char>(b))) return true;
    if (a == '7' && b == 'f') return true;
    if (a == '5' && b == 'c') return true;
  }
  return false;
}

std::string replace_all(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t found = text.find(from, start);
    if (found == std::string::npos) break;
    out += text.substr(start, found - start) + to;
    start = found + from.size();
  }
  return out + text.substr(start);
}

bool is_dot(const std::string& segment) {
  std::string s = lower(segment);
  return s == "." || s == "%2e";
}

bool is_dot_dot(const std::string& segment) {
  std::string s = lower(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

}  // namespace

// Example: "/a/./b/../c?x" is cut to "/a/./b/../c". The segments go a, then "." is skipped, then
// b, then ".." pops b, then c, giving "/a/c". Encoded forms count as well, so "/app/%2E%2E/auth"
// resolves to "/auth".
std::string resolved_pathname(const std::string& path) {
  std::string pathname = path.substr(0, path.find_first_of("?#"));
  std::vector<std::string> segments;
  // Starts after the first character, which the caller has already required to be "/".
  size_t start = 1;  // the leading "/"
  bool trailing = false;
  while (start <= pathname.size()) {
    size_t slash = pathname.find('/', start);
    std::string segment =
        pathname.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    bool last = slash == std::string::npos;
    if (is_dot_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      trailing = last;
    } else if (is_dot(segment)) {
      trailing = last;
    } else {
      segments.push_back(segment);
      trailing = false;
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  // A final dot segment leaves a trailing slash, as a browser does: "/a/b/.." gives "/a/". A path
  // that resolves to nothing gives "/".
  if (trailing || out.empty()) out += "/";
  return out;
}

std::string sanitize_next_path(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.starts_with("//")) return kDefaultNextPath;
  for (unsigned char c : path) {
    if (c == '\\' || c < 0x20 || c == 0x7f) return kDefaultNextPath;
  }
  std::string current = path;
  bool settled = false;
  // Example: "/x%255c" has nothing forbidden in round 0 and collapses to "/x%5c", which round 1
  // refuses. A path with no "%25" settles in round 0.
  for (int round = 0; round < kDecodeRounds; ++round) {
    if (has_encoded_forbidden(current)) return kDefaultNextPath;
    std::string next = replace_all(current, "%25", "%");
    if (next == current) {
      settled = true;
      break;
    }
    current = next;
  }
  // After eight collapses without settling, the path is refused if it still hides a forbidden code
  // or would collapse again.
  if (!settled) {
    if (has_encoded_forbidden(current) || replace_all(current, "%25", "%") != current) {
      return kDefaultNextPath;
    }
  }
  // Lowercased, so "/AUTH/x" and "/Auth" are refused like "/auth/x".
  std::string resolved = lower(resolved_pathname(path));
  if (resolved == "/auth" || resolved.starts_with("/auth/")) return kDefaultNextPath;
  return path;
}

}  // namespace orvane::service
