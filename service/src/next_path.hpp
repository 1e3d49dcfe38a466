// The return-path rule the pages apply after sign-in, shared by the web API's referral
// capture: a same-origin path only, never `//`, no backslash, no control character (raw or
// percent-encoded, through up to 8 rounds of decoding "%25"), and not `/auth` or below it.
#pragma once

#include <string>

namespace orvane::service {

inline constexpr const char* kDefaultNextPath = "/app";

// The path itself when it passes, else "/app".
std::string sanitize_next_path(const std::string& path);

// The path component as a browser resolves it on the page's origin (dot segments, also
// percent-encoded ones, removed).
std::string resolved_pathname(const std::string& path);

}  // namespace orvane::service
