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

  // One pass that finds the needle and learns whether the text is ASCII, for the matching of
  // a text not yet known to be ASCII. found: the first match, when one lies wholly within the
  // text's ASCII start (every byte before found + the needle's length is ASCII, so it is also
  // the lowered text's first match, at the same offset); the pass stops there. Else npos, and
  // ascii_bytes is the length of the text's ASCII start (the whole text when it is all ASCII).
  struct Scan {
    std::size_t found = std::string_view::npos;
    std::size_t ascii_bytes = 0;  // when found: found + the needle's length
  };
  Scan scan(std::string_view text) const;

 private:
  // The first match starting from `from` on in the first n bytes of text, or npos.
  std::size_t find_from(const unsigned char* text, std::size_t n, std::size_t from) const;

  std::string needle_;
  // How far a window may move on when its last byte, folded, is this one (Horspool's table).
  std::array<std::size_t, 256> skip_{};
};

}  // namespace orvane::vault
