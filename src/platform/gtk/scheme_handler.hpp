// The handler of the orvane scheme on the shared web context.
#pragma once

#include <webkit2/webkit2.h>

namespace orvane::gtk {

class GtkApp;

inline constexpr const char* kNoPageSourceText = "no page source";
inline constexpr const char* kBadCommandPathText = "not a command address";
inline constexpr const char* kArgumentsNotJsonLead = "the call's arguments are not JSON: ";
inline constexpr const char* kMethodNotAllowedText = "method not allowed";

// user_data: the GtkApp. GET and HEAD serve pages; POST carries a command.
void handle_scheme_request(WebKitURISchemeRequest* request, gpointer app);

}  // namespace orvane::gtk
