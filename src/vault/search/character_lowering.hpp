// ICU's full lower-case mapping of one character, as the search's lower-casing and its
// case-variant filter both need it.
#pragma once

#include <unicode/umachine.h>

#include <cstddef>
#include <string>

namespace orvane::vault {

// No full mapping of one character is longer than three characters.
inline constexpr std::size_t kLongestCharacterLowering = 8;

// The full lower-case mapping of c (no language tailoring) into points; its length, or -1 when
// ICU cannot give it.
int lower_character(UChar32 c, UChar32 (&points)[kLongestCharacterLowering]);

// c as UTF-8 at the end of out.
void append_code_point(UChar32 c, std::string& out);

}  // namespace orvane::vault
