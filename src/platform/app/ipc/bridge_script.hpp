// The page side of the command and event channel: the bridge bundle (compiled from
// web/bridge) wrapped with this window's boot record, and the script that hands an event
// to it. Shared by every webview backend.
#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>

namespace orvane {

// The registered symbol under which the bridge keeps its event entry on window.__ORVANE__.
inline constexpr const char* kEventEntrySymbol = "orvane.bridge.event";

// A large answer may reach the page before its response, through a backend's own channel: the
// backend hands it to the entry under this symbol with an id, and the response then carries
// only that id in this header (and an empty body).
inline constexpr const char* kSharedAnswerEntrySymbol = "orvane.bridge.shared-answer";
inline constexpr const char* kSharedAnswerHeader = "Orvane-Shared-Answer";

// The user script for one window: the bundle called with {key, label, origin, ipc,
// eventSymbol, keyHeader, sharedAnswerSymbol, sharedAnswerHeader, service}. The values are
// written as JSON, never spliced as code. `service` is the online service's settings or null.
std::string bridge_user_script(std::string_view bundle, std::string_view invoke_key,
                               std::string_view window_label, const boost::json::value& service);

// A function body with two bound arguments, `event` (the name) and `payload` (the payload's
// JSON text), that hands the event to the page's bridge when the page has one.
std::string event_delivery_body();

}  // namespace orvane
