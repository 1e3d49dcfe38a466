// Stored files under /storage/v1/object/<bucket>/<path>: upload (POST, refused when the
// object exists), replace (PUT), read (GET), remove (DELETE), all as the signed-in owner;
// and signed read addresses (POST .../sign/<bucket>/<path> makes one, GET with its token
// reads the object without a session until it expires).
#pragma once

#include <string>

#include "http_server.hpp"
#include "service_context.hpp"

namespace orvane::service {

inline constexpr int64_t kMaxSignedSeconds = 7 * 24 * 3600;
inline constexpr const char* kObjectNotFound = "Object not found";
inline constexpr const char* kBadObjectPath = "Invalid bucket or object path";
inline constexpr const char* kSignatureInvalid = "Signed address is invalid or has expired";
inline constexpr const char* kBadExpiresIn =
    "expiresIn must be a whole number of seconds from 1 to 604800";

// `rest` is what follows /storage/v1/object/.
HttpResponse handle_storage_request(ServiceContext& context, const HttpRequest& request,
                                    const std::string& rest);

// Whether a signed read (which carries no key, as a page's media element cannot send one).
bool is_signed_read(const HttpRequest& request);

}  // namespace orvane::service
