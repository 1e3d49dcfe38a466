// Calls to the outside services the connectors reach (Notion, Slack, Google) over HTTP(S)
// with libcurl. A request's headers may carry a provider token: nothing here logs a request,
// and a failure's text is libcurl's, which names the step, never a header.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "outcome.hpp"

namespace orvane::service {

struct ProviderRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct ProviderReply {
  long status = 0;
  std::string body;
  std::string retry_after;  // the Retry-After header, when the provider sent one
};

// The provider's answer whatever its status; an ApiError only when no answer came.
Outcome<ProviderReply> provider_call(const ProviderRequest& request);

// application/x-www-form-urlencoded from pairs, each value percent-encoded.
std::string form_body(const std::vector<std::pair<std::string, std::string>>& fields);

// "Basic " + base64(user:password), for the token endpoints that authenticate the client so.
std::string basic_authorization(const std::string& user, const std::string& password);

}  // namespace orvane::service
