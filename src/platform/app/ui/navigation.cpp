/*
 * Classifies a webview navigation by its URL and how it started. Requests for a new window go to
 * the system's handler or are refused, never loaded. In-place loads are allowed for the app origin
 * and for page-made frame contents, sent outside only after a user gesture, and refused otherwise.
 */
#include "platform/app/ui/navigation.hpp"

#include <string>

#include "platform/app/ipc/app_origin.hpp"

namespace orvane {

namespace {

// Returns the text before the first ':' in lower case; without a colon it returns empty, which
// matches no scheme.
std::string lower_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

}  // namespace

bool opens_outside(std::string_view url) {
  const std::string scheme = lower_scheme(url);
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

NavigationVerdict judge_navigation(std::string_view url, bool new_window, bool user_gesture) {
  // Not even the app's own origin opens in a new window.
  if (new_window)
    return opens_outside(url) ? NavigationVerdict::open_outside : NavigationVerdict::refuse;
  if (is_app_origin(url)) return NavigationVerdict::allow;
  const std::string scheme = lower_scheme(url);
  // The about: addresses are compared exactly and case-sensitively, unlike the schemes.
  if (url == "about:blank" || url == "about:srcdoc" || scheme == "data" || scheme == "blob") {
    return NavigationVerdict::allow;
  }
  if (user_gesture && opens_outside(url)) return NavigationVerdict::open_outside;
  return NavigationVerdict::refuse;
}

}  // namespace orvane
