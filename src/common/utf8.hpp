// UTF-8 checks shared by every reader of note text.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The text decoded as UTF-8, each ill-formed sequence replaced by U+FFFD, as a program's
// output is shown.
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvane
