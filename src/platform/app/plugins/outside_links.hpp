// Addresses a page may hand to the system's handler (the shell plugin's open, and links that
// leave the application), and the service a backend provides to launch them.
//
// Design note: only http, https, mailto and tel addresses go out, and they go to the
// desktop's handler for their scheme through GIO, as one argument and never through a shell,
// so an address cannot become a command.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane {

inline constexpr const char* kOutsideSchemesText =
    "only http, https, mailto and tel addresses can be opened";
inline constexpr const char* kOutsideAddressInvalidText = "not a valid address";
inline constexpr const char* kOpenAddressFailedLead = "could not open the address: ";

// The address unchanged when it may be opened outside: one of the four schemes (in any
// case), no control characters, and for http and https a host after "//".
Result<std::string> checked_outside_url(std::string_view url);

class UrlOpener {
 public:
  using Done = std::function<void(Result<void>)>;
  virtual ~UrlOpener() = default;
  // Launches the handler for a checked address; on the event-loop thread, answering later.
  virtual void open(std::string_view parent_label, std::string url, Done done) = 0;
};

}  // namespace orvane
