// HTTPS GET for the updater over libcurl: HTTPS only (redirects included), certificates and
// host names verified, the body handed over chunk by chunk.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/app/ipc/call.hpp"

namespace orvane::updater {

inline constexpr const char* kNotHttpsLead = "only HTTPS addresses are allowed for updates: ";
inline constexpr const char* kHttpStatusLead = "the update server answered HTTP ";

struct HttpsOptions {
  // Extra trust anchors in PEM form, replacing the system's store; empty uses the system's.
  std::string ca_file;
  std::chrono::seconds connect_timeout{30};
  // A transfer slower than one byte a second for this long is given up.
  std::chrono::seconds stall_timeout{60};
  std::string user_agent = "orvane-updater";
  std::string accept;  // the Accept header, when not empty
};

struct HttpsResponse {
  long status = 0;
  Bytes body;
};

// Called once when the body starts (with its announced length, if any), then per chunk.
struct BodyListener {
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::span<const std::uint8_t> chunk)> on_chunk;
};

// True for "https://..." (scheme compared without regard to case).
bool is_https_url(std::string_view url);

// Answers the final response of any status; a status outside 2xx keeps an empty body and
// calls no listener. Fails for a non-HTTPS address before connecting, and for transport or
// certificate errors with curl's text.
Result<HttpsResponse> https_get(const std::string& url, const HttpsOptions& options,
                                const BodyListener& listener = {});

}  // namespace orvane::updater
