/*
 * Lowers one code point with ICU's u_strToLower by encoding it as UTF-16 and decoding the result
 * back into code points. append_code_point writes one code point as UTF-8.
 */
#include "vault/search/character_lowering.hpp"

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace orvane::vault {

int lower_character(UChar32 c, UChar32 (&points)[kLongestCharacterLowering]) {
  UChar source[2];
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, c);
  UChar lowered[kLongestCharacterLowering];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strToLower(lowered, kLongestCharacterLowering, source, source_length, "", &status);
  // Any failure, such as a result too long for the buffer, returns -1.
  if (U_FAILURE(status)) return -1;
  int count = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 point = 0;
    U16_NEXT_UNSAFE(lowered, i, point);
    points[count++] = point;
  }
  return count;
}

void append_code_point(UChar32 c, std::string& out) {
  char buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, c);
  out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace orvane::vault
