// The service listener's routes: /auth/v1/..., /rest/v1/<table>/<action>, /rpc/v1/<name>,
// /__test/... (with test hooks only), /health. Every route but /health needs the
// publishable key in `apikey`.
#pragma once

#include "cors.hpp"
#include "http_server.hpp"
#include "service_context.hpp"

namespace orvane::service {

inline constexpr const char* kInvalidApiKey = "Invalid API key";

HttpResponse handle_service_request(ServiceContext& context, const CorsPolicy& cors,
                                    const HttpRequest& request);

}  // namespace orvane::service
