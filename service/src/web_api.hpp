// The website origin's listener: the web API under /api/ and the static export of the pages
// (web/out), so that browser tests see /auth/callback and /api/... on one origin, as a
// deployment would.
#pragma once

#include <optional>
#include <string>

#include "cors.hpp"
#include "http_server.hpp"

namespace orvane::service {

struct ServiceContext;

inline constexpr const char* kReferralCookie = "orvane_ref";

struct WebApiConfig {
  std::string web_root;  // folder of the static export; empty serves no pages
  CorsPolicy cors{{}};
  // What GET /api/service-config tells a page loaded from the website.
  std::string service_url;
  std::string publishable_key;
  std::string website_origin;
  std::string google_client_id;  // empty: not offered
  // The service's context, for the web API parts that read the database (the connectors).
  ServiceContext* service = nullptr;
};

// The answer of GET /api/service-config.
std::string service_config_json(const WebApiConfig& config);

HttpResponse handle_web_request(const WebApiConfig& config, const HttpRequest& request);

// /api/gtm/referral/capture: where an invitation link lands. Keeps a valid `ref` (32 lower-case
// hexadecimal digits) in a cookie and sends the browser on to `next` under the return-path
// rule; the sign-up page itself may be named, with its own `next` checked the same way.
std::string referral_destination(const std::optional<std::string>& next);
bool is_referral_code(const std::string& ref);

// The file a static path names inside the root, or nothing (outside the root, missing, or
// not a plain path).
std::optional<std::string> static_file_for(const std::string& root, const std::string& path);

// The file the website answers a page path with: the static file, else for a settings section
// the export has no page for, the settings page.
std::optional<std::string> page_file_for(const std::string& root, const std::string& path);

}  // namespace orvane::service
