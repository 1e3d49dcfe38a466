// POST /api/account/delete on the website listener: the signed-in account asks to be deleted.
// In one transaction its sessions end (the token that asked answers 401 from then on), its
// links and unsent mail go, sign-in is barred, and it is queued for the purge (any server
// started with --purge). A server without --purge refuses as not ready; more than three
// requests of one account in an hour are refused as rate limited.
#pragma once

#include <cstdint>

#include "http_server.hpp"
#include "service_context.hpp"

namespace orvane::service {

inline constexpr std::string_view kAccountDeletePath = "/api/account/delete";
inline constexpr const char* kDeletionLimitBucket = "account_deletion";
inline constexpr int64_t kDeletionsPerHour = 3;

HttpResponse handle_account_deletion(ServiceContext& context, const HttpRequest& request);

}  // namespace orvane::service
