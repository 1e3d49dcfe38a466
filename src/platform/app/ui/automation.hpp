// Remote control of the application by a WebDriver service, for end-to-end tests.
//
// Design note: the webview opens an inspector port whenever WEBKIT_INSPECTOR_SERVER (or its HTTP
// sibling) is set in the environment, automation or not. So automation is an explicit choice of
// the command line: with the flag the backend allows it and answers the driver's sessions;
// without it both variables are removed before the webview starts, and no port is opened by
// whatever the environment happened to carry.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kAutomationFlag = "--automation";

// The variables that make the webview listen for inspector connections.
inline constexpr std::array<const char*, 2> kInspectorVariables = {"WEBKIT_INSPECTOR_SERVER",
                                                                   "WEBKIT_INSPECTOR_HTTP_SERVER"};

// Whether the command line (without the program name) asks for automation: one argument equal
// to the flag.
bool automation_requested(std::span<const std::string> arguments);

// Removes the inspector variables from this process's environment (main thread, before any
// other thread reads the environment).
void remove_inspector_variables();

}  // namespace orvane
