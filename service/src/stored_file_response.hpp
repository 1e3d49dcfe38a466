// How stored bytes are answered. They are whatever an account uploaded, served from the
// service's own origin, so nothing in them may run there: the browser is told never to guess
// a type and to treat any document as a sandbox, and types a browser would run as a page
// (HTML, SVG, XML and anything not known to be passive) go out as a download.
#pragma once

#include <string>

#include "http_server.hpp"

namespace orvane::service {

inline constexpr const char* kDownloadType = "application/octet-stream";

// The answer for an object of the stored `content_type`.
HttpResponse stored_file_response(const std::string& content_type, std::string bytes);

// Whether a type is shown in place: pictures (but SVG), sound, video, plain text, PDF, JSON.
bool is_passive_type(const std::string& content_type);

}  // namespace orvane::service
