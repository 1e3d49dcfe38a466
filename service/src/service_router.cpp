#include "service_router.hpp"

#include "auth_api.hpp"
#include "crypto.hpp"
#include "data_api.hpp"
#include "routes.hpp"
#include "storage_api.hpp"
#include "test_hooks.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kNoRoute = "No such route";

// The publishable key a request presents: its `apikey` header, or for a token refresh the
// query's `apikey`, which lets the page send the refresh without a custom header (and so
// without a preflight). The key is public; no secret is ever read from a query.
std::string presented_key(const HttpRequest& request) {
  std::string key = request.header("apikey");
  if (key.empty() && is_refresh_request(request)) key = request.query_value("apikey").value_or("");
  return key;
}

HttpResponse route(ServiceContext& context, const HttpRequest& request) {
  const std::string& path = request.path;
  if (path == kHealthPath) return json_response(200, json::value({{"ok", true}}));
  // A signed read carries its own token and no key: a page's media element sends neither.
  if (is_signed_read(request)) {
    return handle_storage_request(context, request,
                                  std::string(after_prefix(path, kStoragePrefix)));
  }
  // The browser navigates to the provider sign-in and back: a navigation carries no key.
  if (request.method == "GET" && (path == kProviderSignInPath || path == kProviderReturnPath)) {
    return handle_auth_request(context, request, std::string(after_prefix(path, kAuthPrefix)));
  }
  if (!equal_constant_time(presented_key(request), context.config.publishable_key)) {
    return error_response(api_error(401, "invalid_api_key", kInvalidApiKey));
  }
  if (path.starts_with(kAuthPrefix)) {
    return handle_auth_request(context, request, std::string(after_prefix(path, kAuthPrefix)));
  }
  if (path == kRestPrefix || path == kRestRoot) {
    json::array tables, procedures;
    for (const auto& name : context.catalogue.table_names()) tables.emplace_back(name);
    for (const auto& name : context.catalogue.procedure_names()) procedures.emplace_back(name);
    return json_response(200, json::value({{"tables", tables}, {"procedures", procedures}}));
  }
  if (path.starts_with(kRestPrefix) && request.method == "POST") {
    std::string rest(after_prefix(path, kRestPrefix));
    size_t slash = rest.find('/');
    if (slash != std::string::npos && rest.find('/', slash + 1) == std::string::npos) {
      return handle_table_request(context, request, rest.substr(0, slash), rest.substr(slash + 1));
    }
  }
  if (path.starts_with(kRpcPrefix) && request.method == "POST") {
    std::string name(after_prefix(path, kRpcPrefix));
    if (!name.empty() && name.find('/') == std::string::npos) {
      return handle_procedure_call(context, request, name);
    }
  }
  if (path.starts_with(kStoragePrefix)) {
    return handle_storage_request(context, request,
                                  std::string(after_prefix(path, kStoragePrefix)));
  }
  if (context.config.test_hooks && path.starts_with(kTestHookPrefix)) {
    return handle_test_hook(context, request, std::string(after_prefix(path, kTestHookPrefix)));
  }
  return error_response(api_error(404, "not_found", kNoRoute));
}

}  // namespace

HttpResponse handle_service_request(ServiceContext& context, const CorsPolicy& cors,
                                    const HttpRequest& request) {
  if (request.method == "OPTIONS") return cors.preflight(request);
  HttpResponse response = route(context, request);
  response.headers.emplace_back("Cache-Control", "no-store");
  cors.decorate(request, response);
  return response;
}

}  // namespace orvane::service
