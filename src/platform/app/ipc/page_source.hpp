// Where the pages of the application's own scheme come from. The backend asks it for every
// request of orvane://localhost/...; the embedded asset table answers in the application, a
// folder of test pages in end-to-end tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app/ipc/call.hpp"

namespace orvane {

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // beyond Content-Type
  Bytes body;
};

class PageSource {
 public:
  virtual ~PageSource() = default;
  // request_path is the URL's path, percent-decoded, starting with "/" (query and fragment
  // removed). Called on a worker thread, never on the event-loop thread, so it may decompress.
  virtual PageResponse serve(std::string_view request_path) const = 0;
};

}  // namespace orvane
