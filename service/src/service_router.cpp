#include "service_router.hpp"

#include "auth_api.hpp"
#include "crypto.hpp"
#include "data_api.hpp"
#include "storage_api.hpp"
#include "test_hooks.hpp"

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kNoRoute = "No such route";

HttpResponse route(ServiceContext& context, const HttpRequest& request) {
  const std::string& path = request.path;
  if (path == "/health") return json_response(200, json::value({{"ok", true}}));
  // A signed read carries its own token and no key: a page's media element sends neither.
  if (is_signed_read(request)) return handle_storage_request(context, request, path.substr(19));
  if (!equal_constant_time(request.header("apikey"), context.config.publishable_key)) {
    return error_response(api_error(401, "invalid_api_key", kInvalidApiKey));
  }
  if (path.starts_with("/auth/v1/")) return handle_auth_request(context, request, path.substr(9));
  if (path == "/rest/v1/" || path == "/rest/v1") {
    json::array tables, procedures;
    for (const auto& name : context.catalogue.table_names()) tables.emplace_back(name);
    for (const auto& name : context.catalogue.procedure_names()) procedures.emplace_back(name);
    return json_response(200, json::value({{"tables", tables}, {"procedures", procedures}}));
  }
  if (path.starts_with("/rest/v1/") && request.method == "POST") {
    std::string rest = path.substr(9);
    size_t slash = rest.find('/');
    if (slash != std::string::npos && rest.find('/', slash + 1) == std::string::npos) {
      return handle_table_request(context, request, rest.substr(0, slash), rest.substr(slash + 1));
    }
  }
  if (path.starts_with("/rpc/v1/") && request.method == "POST") {
    std::string name = path.substr(8);
    if (!name.empty() && name.find('/') == std::string::npos) {
      return handle_procedure_call(context, request, name);
    }
  }
  if (path.starts_with("/storage/v1/object/")) {
    return handle_storage_request(context, request, path.substr(19));
  }
  if (context.config.test_hooks && path.starts_with("/__test/")) {
    return handle_test_hook(context, request, path.substr(8));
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
