// Cross-origin rules of both listeners: only origins on the allow-list get an
// Access-Control-Allow-Origin (their own, never "*"), and preflights name the three headers
// the pages send.
#pragma once

#include <string>
#include <vector>

#include "http_server.hpp"

namespace orvane::service {

inline constexpr const char* kAllowedHeaders = "authorization, content-type, apikey";
inline constexpr const char* kAllowedMethods = "GET, POST, PUT, PATCH, DELETE, OPTIONS";

class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> origins);
  bool allows(const std::string& origin) const;
  // The answer to an OPTIONS preflight.
  HttpResponse preflight(const HttpRequest& request) const;
  // Adds the allow headers to an answer when the request's origin is allowed.
  void decorate(const HttpRequest& request, HttpResponse& response) const;

 private:
  std::vector<std::string> origins_;
};

}  // namespace orvane::service
