// The address prefixes both listeners answer under. The router dispatches on them and hands
// each handler what follows its prefix; the handlers that build addresses (a signed read's
// address) use the same names.
#pragma once

#include <string_view>

namespace orvane::service {

// The service listener.
inline constexpr std::string_view kHealthPath = "/health";
inline constexpr std::string_view kAuthPrefix = "/auth/v1/";
inline constexpr std::string_view kProviderSignInPath = "/auth/v1/authorize";
inline constexpr std::string_view kProviderReturnPath = "/auth/v1/callback";
inline constexpr std::string_view kTokenPath = "/auth/v1/token";
inline constexpr std::string_view kRestRoot = "/rest/v1";  // the listing of tables, procedures
inline constexpr std::string_view kRestPrefix = "/rest/v1/";
inline constexpr std::string_view kRpcPrefix = "/rpc/v1/";
inline constexpr std::string_view kStoragePrefix = "/storage/v1/object/";
inline constexpr std::string_view kStorageSignPart = "sign/";  // after kStoragePrefix
inline constexpr std::string_view kSignedReadPrefix = "/storage/v1/object/sign/";
inline constexpr std::string_view kTestHookPrefix = "/__test/";

// The website listener.
inline constexpr std::string_view kWebApiPrefix = "/api/";
inline constexpr std::string_view kReferralCapturePath = "/api/gtm/referral/capture";
inline constexpr std::string_view kServiceConfigPath = "/api/service-config";

// What follows `prefix` in `path` (which starts with it).
inline std::string_view after_prefix(std::string_view path, std::string_view prefix) {
  return path.substr(prefix.size());
}

}  // namespace orvane::service
