#include "vault/search/ascii_fold_find.hpp"

#include <utility>

#include "vault/search/text_lowercase.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::vault {

namespace {

constexpr std::array<unsigned char, 256> kFold = [] {
  std::array<unsigned char, 256> fold{};
  for (std::size_t c = 0; c < fold.size(); ++c)
    fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  return fold;
}();

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the m bytes at text, folded, are the needle's (already lower-case).
bool folded_equal(const unsigned char* text, const unsigned char* needle, std::size_t m) {
  for (std::size_t i = 0; i < m; ++i)
    if (kFold[text[i]] != needle[i]) return false;
  return true;
}

}  // namespace

AsciiFoldFinder::AsciiFoldFinder(std::string needle) : needle_(std::move(needle)) {
  const std::size_t m = needle_.size();
  skip_.fill(m == 0 ? 1 : m);
  for (std::size_t i = 0; i + 1 < m; ++i) skip_[static_cast<unsigned char>(needle_[i])] = m - 1 - i;
}

std::size_t AsciiFoldFinder::find(std::string_view text) const {
  const std::size_t m = needle_.size();
  const std::size_t n = text.size();
  if (m == 0) return 0;
  if (n < m) return std::string_view::npos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen windows at a time: those whose first and last bytes, folded, are the needle's are
  // compared whole. A letter is folded by setting its 0x20 bit, which also lets some other
  // bytes through ("@" as "`"); the whole comparison turns those away.
  if (m >= 2) {
    const auto* needle = reinterpret_cast<const unsigned char*>(needle_.data());
    const unsigned char first = needle[0];
    const unsigned char last = needle[m - 1];
    const __m128i first_bit = _mm_set1_epi8(static_cast<char>(is_letter(first) ? 0x20 : 0));
    const __m128i last_bit = _mm_set1_epi8(static_cast<char>(is_letter(last) ? 0x20 : 0));
    const __m128i first_byte = _mm_set1_epi8(static_cast<char>(first));
    const __m128i last_byte = _mm_set1_epi8(static_cast<char>(last));
    for (; at + m - 1 + 16 <= n; at += 16) {
      const __m128i starts =
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), first_bit);
      const __m128i ends = _mm_or_si128(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + m - 1)), last_bit);
      auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(starts, first_byte), _mm_cmpeq_epi8(ends, last_byte))));
      while (candidates != 0) {
        const auto bit = static_cast<std::size_t>(__builtin_ctz(candidates));
        if (folded_equal(bytes + at + bit, needle, m)) return at + bit;
        candidates &= candidates - 1;
      }
    }
  }
#endif
  return find_from(bytes, n, at);
}

std::size_t AsciiFoldFinder::find_from(const unsigned char* text, std::size_t n,
                                       std::size_t from) const {
  const std::size_t m = needle_.size();
  if (n < m) return std::string_view::npos;
  const auto* needle = reinterpret_cast<const unsigned char*>(needle_.data());
  const unsigned char last = needle[m - 1];
  for (std::size_t at = from; at <= n - m;) {
    const unsigned char end = kFold[text[at + m - 1]];
    if (end == last) {
      std::size_t i = 0;
      while (i + 1 < m && kFold[text[at + i]] == needle[i]) ++i;
      if (i + 1 == m) return at;
    }
    at += skip_[end];
  }
  return std::string_view::npos;
}

AsciiFoldFinder::Scan AsciiFoldFinder::scan(std::string_view text) const {
  const std::size_t m = needle_.size();
  const std::size_t n = text.size();
  if (m == 0) return Scan{0, 0};
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
#if defined(__SSE2__)
  // As find's loop, and a block of window starts holding a byte of 0x80 or more ends it: every
  // window before that block starts after ASCII bytes only, and a match holds ASCII only.
  if (m >= 2) {
    const auto* needle = reinterpret_cast<const unsigned char*>(needle_.data());
    const unsigned char first = needle[0];
    const unsigned char last = needle[m - 1];
    const __m128i first_bit = _mm_set1_epi8(static_cast<char>(is_letter(first) ? 0x20 : 0));
    const __m128i last_bit = _mm_set1_epi8(static_cast<char>(is_letter(last) ? 0x20 : 0));
    const __m128i first_byte = _mm_set1_epi8(static_cast<char>(first));
    const __m128i last_byte = _mm_set1_epi8(static_cast<char>(last));
    for (; at + m - 1 + 16 <= n; at += 16) {
      const __m128i start_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      if (_mm_movemask_epi8(start_bytes) != 0) break;
      const __m128i starts = _mm_or_si128(start_bytes, first_bit);
      const __m128i ends = _mm_or_si128(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + m - 1)), last_bit);
      auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(starts, first_byte), _mm_cmpeq_epi8(ends, last_byte))));
      while (candidates != 0) {
        const auto bit = static_cast<std::size_t>(__builtin_ctz(candidates));
        if (folded_equal(bytes + at + bit, needle, m)) return Scan{at + bit, at + bit + m};
        candidates &= candidates - 1;
      }
    }
  }
#endif
  // The rest of the text, or the block where ASCII ends: its windows wholly within ASCII.
  const std::size_t ascii_end =
      at + ascii_prefix_length(std::string_view(text.data() + at, n - at));
  const std::size_t found = find_from(bytes, ascii_end, at);
  if (found != std::string_view::npos) return Scan{found, found + m};
  return Scan{std::string_view::npos, ascii_end};
}

}  // namespace orvane::vault
