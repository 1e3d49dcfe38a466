// System error texts in the one form the pages see: "<message> (os error <errno>)".
#pragma once

#include <string>

namespace orvane::os {

// The untranslated C-locale message, so the text does not depend on the user's language:
// system_error_text(ENOENT) == "No such file or directory (os error 2)".
std::string system_error_text(int error_number);

// system_error_text(errno), read at the moment of the call.
std::string last_error_text();

}  // namespace orvane::os
