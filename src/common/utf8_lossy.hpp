// Turning bytes that should be UTF-8 into text a page can show.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The bytes with every invalid sequence replaced by U+FFFD: one replacement per maximal
// invalid run that could have started a character, so "a\xE2\x82z" gives "a\uFFFDz".
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace orvane
