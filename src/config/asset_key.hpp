// The key of the embedded file that a request path names.
#pragma once

#include <string>
#include <string_view>

namespace orvane::config {

// "/" followed by the path's segments, with "/" and "\" both separating and empty segments
// dropped. "." and ".." stay as segments, so they match no stored key.
std::string asset_key_from_path(std::string_view path);

}  // namespace orvane::config
