// Accounts and sessions under /auth/v1: sign-up, password sign-in, confirmation and reset
// links (the token-hash form and the PKCE code form), resend, refresh with rotation, the
// user record, sign-out, the OAuth sign-in answer, and the consent steps for outside apps.
// Every operation runs as the `orvane_auth` role in one transaction; no secret is stored or
// logged in the clear.
#pragma once

#include <string>

#include "http_server.hpp"
#include "rate_limit.hpp"
#include "service_context.hpp"

namespace orvane::service {

inline constexpr const char* kInvalidCredentials = "Invalid login credentials";
inline constexpr const char* kAccountDeleted = "This account is being deleted";
inline constexpr const char* kEmailNotConfirmed = "Email not confirmed";
inline constexpr const char* kInvalidEmail = "Unable to validate email address: invalid format";
inline constexpr const char* kWeakPassword = "Password should be at least 6 characters.";
inline constexpr const char* kLinkExpired = "Email link is invalid or has expired";
inline constexpr const char* kBadCodeVerifier =
    "code challenge does not match previously saved code verifier";
inline constexpr const char* kProviderDisabled = "Unsupported provider: provider is not enabled";
inline constexpr const char* kRefreshNotFound = "Invalid Refresh Token: Refresh Token Not Found";
inline constexpr const char* kRefreshReused = "Invalid Refresh Token: Already Used";
inline constexpr const char* kUnsupportedGrant = "Unsupported grant type";
inline constexpr const char* kRefreshTokenInQuery =
    "A refresh token is read only from the request body, never from its address";
inline constexpr const char* kAuthorizationUnknown = "Authorization request not found or expired";
inline constexpr const char* kUnknownClient = "Unknown OAuth client or redirect address";

// Whether the request is a token refresh (POST /auth/v1/token?grant_type=refresh_token). A page
// sends it as a request the browser needs no preflight for: a form-encoded body and the public
// key in the query rather than in a header. Its JSON form is still answered.
bool is_refresh_request(const HttpRequest& request);

// `path` is what follows /auth/v1/.
HttpResponse handle_auth_request(ServiceContext& context, const HttpRequest& request,
                                 const std::string& path);

// True when `url` is an http(s) address whose origin is the website's or an allowed one;
// only such addresses may appear in a mail link.
bool is_allowed_redirect(const ServiceConfig& config, const std::string& url);

}  // namespace orvane::service
