// The framework's own plugins, present in every application: events between pages, the
// calling window, and the application's name and version. Their other commands answer
// kNotSupportedText on this platform.
#pragma once

#include <vector>

#include "platform/app/plugins/plugin.hpp"

namespace orvane {

inline constexpr const char* kCoreArgumentPattern =
    "invalid args `{}` for command `{}`: expected a string";

inline constexpr const char* kWindowNotFoundText = "window not found";
inline constexpr const char* kEmptyEventNameReason = "an event needs a name";

// "event": emit {event, payload} to every window; emit_to {target, event, payload} to the
// windows labelled target; listen {event} and unlisten {event, eventId} (page_listeners.hpp).
// "window": close, destroy and start_dragging of the calling window; is_focused {label?}.
// "app": name, version, identifier.
// Plus "webview", "path", "image", "menu", "resources" and "tray", whose commands are not
// supported yet.
std::vector<Plugin> core_plugins();

}  // namespace orvane
