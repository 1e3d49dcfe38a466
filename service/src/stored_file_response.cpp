/*
 * Decides how bytes an account stored are answered from the service's own origin.
 * stored_file_response always adds nosniff and a sandbox policy, then asks is_passive_type whether
 * the stored type may go out as it is. is_passive_type reduces the type to its lower-case essence,
 * refuses odd characters and XML, and accepts a fixed list of types or any audio, video, image or
 * font type. Any other type is sent as an octet-stream attachment.
 */
#include "stored_file_response.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "text.hpp"

namespace orvane::service {

namespace {

// The media type without parameters, in lower case ("text/plain; charset=utf-8" is
// "text/plain").
std::string essence_of(const std::string& content_type) {
  // Example: " Text/HTML ; charset=x" keeps " Text/HTML " before the semicolon, loses the spaces
  // around it, and becomes "text/html".
  std::string_view type(content_type);
  type = type.substr(0, type.find(';'));
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) {
    type.remove_suffix(1);
  }
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) {
    type.remove_prefix(1);
  }
  return lower(std::string(type));
}

// Any space, quote, comma or other character outside this set refuses the type, so "image/png x"
// cannot pass the prefix test below.
bool token_chars_only(const std::string& type) {
  return std::all_of(type.begin(), type.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '+' || c == '_';
  });
}

}  // namespace

bool is_passive_type(const std::string& content_type) {
  static constexpr std::array<std::string_view, 4> kPassivePrefixes = {"audio/", "video/", "image/",
                                                                       "font/"};
  static constexpr std::array<std::string_view, 7> kPassiveTypes = {
      "text/plain",       "text/markdown",   "text/csv",   "application/pdf",
      "application/json", "application/zip", kDownloadType};
  std::string type = essence_of(content_type);
  // The XML test runs before the prefix test, so "image/svg+xml", which a browser runs as a
  // document, is not let in by "image/".
  if (type.empty() || !token_chars_only(type) || type.ends_with("+xml") || type.ends_with("/xml")) {
    return false;
  }
  if (std::find(kPassiveTypes.begin(), kPassiveTypes.end(), type) != kPassiveTypes.end()) {
    return true;
  }
  return std::any_of(kPassivePrefixes.begin(), kPassivePrefixes.end(),
                     [&](std::string_view prefix) { return type.starts_with(prefix); });
}

HttpResponse stored_file_response(const std::string& content_type, std::string bytes) {
  HttpResponse response;
  response.body = std::move(bytes);
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("Content-Security-Policy", "sandbox");
  if (is_passive_type(content_type)) {
    // The stored type goes out unchanged, parameters included; only the decision uses its essence.
    response.content_type = content_type;
  } else {
    response.content_type = kDownloadType;
    response.headers.emplace_back("Content-Disposition", "attachment");
  }
  return response;
}

}  // namespace orvane::service
