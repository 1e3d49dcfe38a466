/*
 * Turns a file: URL into a local path: uriparser reads the text as one URI and normalises it, the
 * scheme, host, user and port are checked for a local file, and each path segment is
 * percent-decoded and appended after a '/'. Any failure comes back as a FileUrlPath with ok false.
 */
#include "vault/notes/file_url.hpp"

#include <strings.h>

#include <cstring>

#include "common/parsed_uri.hpp"

namespace orvane::vault {

namespace {

// Carries no text: every URL that parses but names no local file fails the same way.
FileUrlPath not_local() { return {false, "", {FileUrlFailure::not_local_path, ""}}; }

}  // namespace

FileUrlPath file_url_to_path(std::string_view url) {
  ParsedUri parsed;
  const char* error_position = nullptr;
  // The range form, so a NUL inside the text is a syntax error rather than its end.
  const int status =
      uriParseSingleUriExA(parsed.get(), url.data(), url.data() + url.size(), &error_position);
  if (status == URI_ERROR_SYNTAX) {
    // Counts bytes from the start of url, or 0 when the parser gives no position.
    const auto offset = error_position == nullptr ? 0 : error_position - url.data();
    return {false, "", {FileUrlFailure::unparsable, kUrlSyntaxErrorLead + std::to_string(offset)}};
  }
  if (status != URI_SUCCESS || uriNormalizeSyntaxA(parsed.get()) != URI_SUCCESS) {
    return {false, "", {FileUrlFailure::unparsable, kUrlParserFailedText}};
  }
  UriUriA& uri = *parsed.get();

  const std::string_view scheme = range_text(uri.scheme);
  // Compared without case, so "FILE:" is accepted too.
  if (scheme.size() != 4 || strncasecmp(scheme.data(), "file", 4) != 0) return not_local();
  const std::string_view host = range_text(uri.hostText);
  const bool local_host =
      host.empty() || (host.size() == 9 && strncasecmp(host.data(), "localhost", 9) == 0);
  if (!local_host || range_present(uri.userInfo) || range_present(uri.portText)) {
    return not_local();
  }

  std::string path;
  for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
    std::string part(range_text(segment->text));
    const char* end = uriUnescapeInPlaceExA(part.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    part.resize(static_cast<std::size_t>(end - part.data()));
    // A decoded %00 would end the path early at the system, so the URL is treated as naming no
    // path.
    if (part.find('\0') != std::string::npos) return not_local();
    path += '/';
    path += part;
  }
  if (path.empty()) path = "/";
  return {true, std::move(path), {}};
}

}  // namespace orvane::vault
