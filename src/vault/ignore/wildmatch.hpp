// Git's wildcard matching of one ignore pattern against one path, with '/' special.
#pragma once

#include <string_view>

namespace orvane::vault::ignore {

// Matches text (a '/'-separated path or a bare name) against a gitignore glob:
//   ?        one byte other than '/'
//   *        any run of bytes without '/'
//   **       as a whole component ("**/x", "x/**", "x/**/y", or alone): any run of bytes,
//            '/' included, and "**/" also matches nothing; elsewhere it is a plain '*'
//   [...]    one byte of a class: ranges a-z, [:alpha:]-style names, '!' or '^' negates,
//            a leading ']' is literal, '\' escapes; never matches '/'
//   \c       the byte c itself
// A pattern that is malformed (an unclosed class, an unknown class name, a lone trailing
// '\') matches nothing. Bytes compare exactly: matching is case-sensitive.
bool wildmatch(std::string_view pattern, std::string_view text);

// What makes a pattern malformed in the sense above, or nullptr when it is well formed.
const char* wildmatch_problem(std::string_view pattern);

}  // namespace orvane::vault::ignore
