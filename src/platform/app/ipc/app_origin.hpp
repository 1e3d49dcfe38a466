// The application's own origin: the custom scheme every window's pages are served from.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

inline constexpr const char* kAppScheme = "orvane";
inline constexpr const char* kAppHost = "localhost";
inline constexpr const char* kAppOrigin = "orvane://localhost";

// The command channel: POST to this path of the app's own origin, followed by the
// percent-encoded command name, with the invoke key in kInvokeKeyHeader.
inline constexpr const char* kIpcPathPrefix = "/__orvane_ipc/";
inline constexpr const char* kInvokeKeyHeader = "Orvane-Invoke-Key";

// True only for an address of exactly the app's origin: "orvane://localhost" followed by
// nothing, "/", "?" or "#". A look-alike host ("localhost.other", "localhost:1",
// "user@localhost") is another origin.
bool is_app_origin(std::string_view url);

// The page's address for an application-relative page: "index.html" ->
// "orvane://localhost/index.html".
std::string app_page_url(std::string_view page);

}  // namespace orvane
