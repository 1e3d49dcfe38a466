// From a request's address to the path a PageSource is asked for.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// "%41" -> "A"; a "%" not followed by two hex digits stays as it is. Bytes that are not
// UTF-8 after decoding become U+FFFD, so a page source only ever sees text.
std::string percent_decode(std::string_view text);

// The path of an address of the app's own origin, query and fragment cut, percent-decoded,
// starting with "/": "orvane://localhost/app/notes?x=1" -> "/app/notes". An address of
// another form gives "/".
std::string page_request_path(std::string_view url);

}  // namespace orvane
