// Bytes of a file name as text: what is not valid UTF-8 becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace orvane::watcher {

// Each maximal ill-formed subsequence becomes one U+FFFD, the replacement practice the Unicode
// standard recommends; valid input comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvane::watcher
