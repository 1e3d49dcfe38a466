// The framework's own plugins, present in every application: events between pages, the
// calling window, and the application's name and version. Their other commands answer
// kNotSupportedText on this platform.
#pragma once

#include <vector>

#include "platform/app/plugin.hpp"

namespace orvane {

inline constexpr const char* kCoreArgumentPattern =
    "invalid args `{}` for command `{}`: expected a string";

// "event": emit {event, payload} to every window; emit_to {target, event, payload} to the
// windows labelled target.
// "window": close the calling window.
// "app": name, version, identifier.
// Plus "webview", "path", "image", "menu", "resources" and "tray", whose commands are not
// supported yet.
std::vector<Plugin> core_plugins();

}  // namespace orvane
