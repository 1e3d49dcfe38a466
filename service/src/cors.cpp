#include "cors.hpp"

#include <algorithm>

#include "text.hpp"

namespace orvane::service {

namespace {
// An origin as compared: lower case, without trailing slashes.
std::string origin_key(std::string text) {
  text = lower(std::move(text));
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}
}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> origins) {
  for (auto& origin : origins) {
    // Empty, "*" and "null" entries are dropped, so an Origin header of "*" or "null" never
    // matches.
    if (!origin.empty() && origin != "*" && origin != "null")
      origins_.push_back(origin_key(origin));
  }
}

bool CorsPolicy::allows(const std::string& origin) const {
  if (origin.empty()) return false;
  return std::find(origins_.begin(), origins_.end(), origin_key(origin)) != origins_.end();
}

HttpResponse CorsPolicy::preflight(const HttpRequest& request) const {
  std::string origin = request.header("origin");
  // A refused preflight still carries Vary, so a cache does not reuse it for another origin.
  if (!allows(origin)) return HttpResponse{403, "", {{"Vary", "Origin"}}, ""};
  return HttpResponse{204,
                      "",
                      {{"Access-Control-Allow-Origin", origin},
                       {"Access-Control-Allow-Methods", kAllowedMethods},
                       {"Access-Control-Allow-Headers", kAllowedHeaders},
                       {"Access-Control-Max-Age", "600"},
                       {"Vary", "Origin"}},
                      ""};
}

void CorsPolicy::decorate(const HttpRequest& request, HttpResponse& response) const {
  // Vary is added whether or not the origin is allowed, since the answer differs by origin either
  // way.
  response.headers.emplace_back("Vary", "Origin");
  std::string origin = request.header("origin");
  // Echoes the request's own spelling of the origin, not its compared form.
  if (allows(origin)) response.headers.emplace_back("Access-Control-Allow-Origin", origin);
}

}  // namespace orvane::service
