// Hooks for tests, under /__test/ and only when the server runs with --test-hooks: read the
// mail links the service would have sent, move the clock, switch a table or procedure off
// (it then answers as missing), register an outside app for the consent steps.
#pragma once

#include <string>

#include "http_server.hpp"
#include "service_context.hpp"

namespace orvane::service {

HttpResponse handle_test_hook(ServiceContext& context, const HttpRequest& request,
                              const std::string& path);

}  // namespace orvane::service
