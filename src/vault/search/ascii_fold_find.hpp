// Finding a lower-cased ASCII needle in ASCII text without lower-casing the text first: the
// text's bytes are folded as they are compared, so a search reads each file once and keeps no
// lowered copy of it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::vault {

class AsciiFoldFinder {
 public:
  // needle: lower-cased ASCII.
  explicit AsciiFoldFinder(std::string needle);

  // The first byte offset at which text, with 'A' to 'Z' read as 'a' to 'z', holds the needle;
  // npos when it does not. Byte offsets are those of the lowered text, which has the same length.
  std::size_t find(std::string_view text) const;

 private:
  std::string needle_;
  // How far a window may move on when its last byte, folded, is this one (Horspool's table).
  std::array<std::size_t, 256> skip_{};
};

}  // namespace orvane::vault
