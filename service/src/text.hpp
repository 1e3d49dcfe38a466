// The service's small text helpers, shared by every handler: ASCII case folding, percent
// encoding for addresses we build, and hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace orvane::service {

// ASCII lower case; every other byte unchanged (header names, addresses, media types).
std::string lower(std::string text);

// Percent-encodes every byte but the unreserved ones (letters, digits, "-", "_", ".", "~")
// and those in `kept`, with upper-case digits: a query value, or a path when `kept` is "/".
std::string percent_encode(std::string_view text, std::string_view kept = {});

// `url` with `query` (already encoded) added to its query.
std::string with_query(const std::string& url, const std::string& query);

// Lower-case hexadecimal, two digits a byte.
std::string hex_lower(std::string_view bytes);

}  // namespace orvane::service
