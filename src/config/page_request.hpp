// From a request of the application's scheme to the key of the embedded file that answers it.
#pragma once

#include <string>
#include <string_view>

namespace orvane::config {

// The origin the application's pages are served under.
inline constexpr const char* kAppPageOrigin = "orvane://localhost";

// The request path of a URL of the application's own origin: query and fragment cut off,
// percent escapes decoded (bytes that are not UTF-8 become U+FFFD), starting with "/". A URL
// of any other origin gives "".
std::string request_path_from_url(std::string_view url);

// Decodes %XX escapes (a malformed escape stays as written), then makes the result valid
// UTF-8 with U+FFFD for every maximal ill-formed sequence.
std::string percent_decode_lossy(std::string_view text);

// The asset key of a request path: "/" followed by its segments, with "/" and "\" both
// separating and empty segments dropped. "." and ".." stay as segments, so they match no key.
std::string asset_key_from_path(std::string_view path);

}  // namespace orvane::config
