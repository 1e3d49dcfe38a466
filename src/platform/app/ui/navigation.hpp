// Where a window's webview may go: only the app's own origin. Links of the kinds the
// system has handlers for open there instead.
#pragma once

#include <string_view>

namespace orvane {

enum class NavigationVerdict {
  allow,         // load it in the webview
  open_outside,  // hand it to the system's handler and stay
  refuse,        // stay, and do nothing
};

// True for "http:", "https:", "mailto:" and "tel:" addresses (scheme in any case).
bool opens_outside(std::string_view url);

// new_window: the page asked for another window (a "_blank" link, window.open).
// user_gesture: the user clicked or typed to start it.
// Frame contents a page makes itself (about:blank, about:srcdoc, data:, blob:) load, since
// they get neither the bridge nor the app's origin.
NavigationVerdict judge_navigation(std::string_view url, bool new_window, bool user_gesture);

}  // namespace orvane
