// A quick test that rules out texts whose lower-cased form cannot hold the needle, without
// lower-casing them.
//
// Design note: the lower-cased text is the concatenation of each character's own lower-case
// form (only the capital sigma looks at its neighbours, and it always becomes one of the two
// small sigmas). Away from the few characters that occur inside a mapping longer than one
// character (the "i" and combining dot of U+0130's), each character of the lower-cased text
// comes from exactly one character of the text whose whole form it is. So for a stretch of
// the needle free of those characters, a text that matches holds, byte for byte, one of the
// stretch's case variants: each needle character replaced by any character that lower-cases
// to it. The filter takes the longest such stretch whose variants stay few, and finds them in
// one pass over the bytes: variants of four bytes or more with a window that skips ahead by the
// byte pair at its end (as Wu and Manber's scan does), shorter ones by hashing each position's
// first bytes into a table of the variants' own. It only ever answers "cannot match" when that
// is certain.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::vault {

inline constexpr std::size_t kMaxCaseVariants = 64;

class CaseVariantFilter {
 public:
  // needle: already lower-cased, valid UTF-8.
  explicit CaseVariantFilter(std::string_view needle);

  // False only when the lower-cased form of text (valid UTF-8) cannot contain the needle.
  bool may_match(std::string_view text) const;

  // The byte sequences of which a matching text holds one. Inactive (every text may match)
  // when the needle has no usable stretch; active and empty when no text can match.
  const std::vector<std::string>& variants() const { return variants_; }
  bool active() const { return active_; }

 private:
  bool holds_variant_at(const char* at, std::size_t left) const;
  bool scan_by_pairs(std::string_view text) const;

  bool active_ = false;
  std::vector<std::string> variants_;
  std::size_t key_bytes_ = 0;  // 1 to 4: how many leading bytes the hash reads
  std::uint32_t key_mask_ = 0;
  std::vector<std::uint32_t> keys_;       // each variant's leading bytes
  std::array<std::uint64_t, 64> seen_{};  // a bit per hash of any variant's leading bytes
  // Skipping scan over texts (variants of two bytes or more): for each hash of a byte pair, how
  // far the end of a window of the shortest variant's length may move on when it ends there.
  std::size_t window_ = 0;
  std::array<std::uint8_t, 4096> skip_{};
};

}  // namespace orvane::vault
