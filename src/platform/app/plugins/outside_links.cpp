/*
 * Checks an address before it goes to the system's handler, returning it unchanged or with the
 * error text a page sees.
 */
#include "platform/app/plugins/outside_links.hpp"

#include "platform/app/ui/navigation.hpp"

namespace orvane {

Result<std::string> checked_outside_url(std::string_view url) {
  if (!opens_outside(url)) return fail(kOutsideSchemesText);
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return fail(kOutsideAddressInvalidText);
  }
  const auto colon = url.find(':');
  const std::string_view rest = url.substr(colon + 1);
  if (rest.empty()) return fail(kOutsideAddressInvalidText);
  // The colon's position tells the scheme: "http" puts it at 4 and "https" at 5, while "mailto"
  // (6) and "tel" (3) skip the authority check.
  const bool web = colon == 4 || colon == 5;  // "http" or "https"
  if (web) {
    if (!rest.starts_with("//")) return fail(kOutsideAddressInvalidText);
    const std::string_view authority = rest.substr(2);
    if (authority.empty() || authority.front() == '/' || authority.front() == '?' ||
        authority.front() == '#') {
      return fail(kOutsideAddressInvalidText);
    }
  }
  return std::string(url);
}

}  // namespace orvane
