// The answers a listener gives on its own, before or instead of the handler: each an error
// object {status, code, message, details} like every other failure of the service.
#pragma once

#include <string>

#include "http_server.hpp"

namespace orvane::service {

struct Refusal {
  int status;
  const char* code;
  const char* message;
};

inline constexpr Refusal kRequestTimeout{408, "request_timeout",
                                         "The request did not arrive in time"};
inline constexpr Refusal kServerFull{503, "too_many_connections",
                                     "The server has too many open connections"};
inline constexpr Refusal kAddressFull{429, "too_many_connections_from_address",
                                      "Too many open connections from this address"};
inline constexpr Refusal kHeaderTooLarge{431, "header_too_large",
                                         "The request header is too large"};
inline constexpr Refusal kBodyTooLarge{413, "payload_too_large", "The request body is too large"};
inline constexpr Refusal kUnreadable{400, "bad_request", "The request could not be read"};
inline constexpr Refusal kBadTarget{400, "bad_request", "The request address could not be read"};
inline constexpr Refusal kInternal{500, "internal_error", "The request could not be completed"};

HttpResponse refusal_response(const Refusal& refusal);

}  // namespace orvane::service
