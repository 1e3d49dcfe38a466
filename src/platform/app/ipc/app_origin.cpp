/*
 * Tests whether an address belongs to the app's own origin and builds page addresses on it, both
 * starting from kAppOrigin.
 */
#include "platform/app/ipc/app_origin.hpp"

namespace orvane {

bool is_app_origin(std::string_view url) {
  const std::string_view origin = kAppOrigin;
  if (!url.starts_with(origin)) return false;
  if (url.size() == origin.size()) return true;
  const char next = url[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

std::string app_page_url(std::string_view page) {
  while (page.starts_with('/')) page.remove_prefix(1);
  std::string url = kAppOrigin;
  url += '/';
  url += page;
  return url;
}

}  // namespace orvane
