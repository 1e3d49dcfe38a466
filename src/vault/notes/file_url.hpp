// file: URLs as local paths: a URL a page got from a drop or a picker names the file to copy.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::vault {

// What the URL parser says about a URL it cannot read; the offset counts bytes from 0.
inline constexpr const char* kUrlSyntaxErrorLead = "invalid URL syntax at byte offset ";
inline constexpr const char* kUrlParserFailedText = "the URL parser failed";

enum class FileUrlFailure {
  unparsable,     // not a URL at all; the error carries the parser's text
  not_local_path  // a URL, but it names no local file
};

struct FileUrlError {
  FileUrlFailure failure;
  std::string text;  // the parser's text for unparsable, empty otherwise
};

struct FileUrlPath {
  bool ok = false;
  std::string path;    // when ok
  FileUrlError error;  // when not
};

// Parses url (RFC 3986) and maps it to a local path by the usual file-URL rules: the
// scheme is file, the host is empty or "localhost", no user or port; the path's segments
// are percent-decoded and joined with '/'; dot segments are removed; query and fragment are
// not part of the path. A decoded NUL names no path.
FileUrlPath file_url_to_path(std::string_view url);

}  // namespace orvane::vault
