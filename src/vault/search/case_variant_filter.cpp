#include "vault/search/case_variant_filter.hpp"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "vault/search/character_lowering.hpp"

namespace orvane::vault {

namespace {

constexpr UChar32 kCapitalSigma = 0x03A3;
constexpr UChar32 kFinalSigma = 0x03C2;
constexpr int kHashBits = 12;

// Every character whose lower-case form differs from itself, turned around: for each
// character of a one-character form, the characters that lower-case to it; and the characters
// that occur inside a longer form. Built once, from ICU's own mappings over all of Unicode.
struct LowercaseSources {
  std::unordered_map<UChar32, std::vector<UChar32>> to;
  std::unordered_set<UChar32> inside_longer;
  bool some_vanish = false;  // a character with no lower-case form at all would leave gaps
};

void add_lowercase_source(UChar32 c, LowercaseSources& built) {
  UChar32 lowered[kLongestCharacterLowering];
  const int length = lower_character(c, lowered);
  const std::vector<UChar32> points(lowered, lowered + std::max(length, 0));
  if (points.empty()) {
    built.some_vanish = true;
  } else if (points.size() == 1) {
    built.to[points[0]].push_back(c);
  } else {
    // A form ICU could not give, or one of several characters: none of them may anchor.
    built.inside_longer.insert(c);
    for (UChar32 point : points) built.inside_longer.insert(point);
  }
}

// The characters are taken in ascending order from ICU's own set of them (a few thousand,
// found from its case data's ranges), which costs far less than asking about every code
// point; without that set, every code point is asked about.
const LowercaseSources& lowercase_sources() {
  static const LowercaseSources sources = [] {
    LowercaseSources built;
    UErrorCode status = U_ZERO_ERROR;
    const USet* changing = u_getBinaryPropertySet(UCHAR_CHANGES_WHEN_LOWERCASED, &status);
    if (U_SUCCESS(status) && changing != nullptr) {
      const int32_t ranges = uset_getRangeCount(changing);
      for (int32_t r = 0; r < ranges; ++r) {
        UChar32 start = 0;
        UChar32 end = 0;
        UErrorCode item_status = U_ZERO_ERROR;
        uset_getItem(changing, r, &start, &end, nullptr, 0, &item_status);
        for (UChar32 c = start; c <= end; ++c) {
          if (!U_IS_SURROGATE(c)) add_lowercase_source(c, built);
        }
      }
      return built;
    }
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
      if (U_IS_SURROGATE(c) || !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_LOWERCASED)) continue;
      add_lowercase_source(c, built);
    }
    return built;
  }();
  return sources;
}

// The characters of a text that lower-case to c.
std::vector<UChar32> characters_lowering_to(UChar32 c, const LowercaseSources& sources) {
  std::vector<UChar32> from;
  if (!u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_LOWERCASED)) from.push_back(c);
  if (const auto found = sources.to.find(c); found != sources.to.end()) {
    from.insert(from.end(), found->second.begin(), found->second.end());
  }
  // The capital sigma becomes the final form by its neighbours.
  if (c == kFinalSigma) from.push_back(kCapitalSigma);
  return from;
}

std::uint32_t leading_bytes(const char* at, std::uint32_t mask) {
  std::uint32_t word = 0;
  std::memcpy(&word, at, 4);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  return word & mask;
}

std::size_t pair_bucket(const char* at) {
  const std::uint32_t pair = static_cast<unsigned char>(at[0]) |
                             (static_cast<std::uint32_t>(static_cast<unsigned char>(at[1])) << 8);
  return static_cast<std::size_t>((pair * 0x9E3779B1u) >> (32 - kHashBits));
}

std::size_t bucket_of(std::uint32_t key) {
  return static_cast<std::size_t>((key * 0x9E3779B1u) >> (32 - kHashBits));
}

}  // namespace

CaseVariantFilter::CaseVariantFilter(std::string_view needle) {
  const LowercaseSources& sources = lowercase_sources();
  if (sources.some_vanish) return;
  struct Character {
    std::size_t byte_length;
    std::vector<UChar32> from;
    bool usable;
  };
  std::vector<Character> characters;
  const auto* bytes = reinterpret_cast<const uint8_t*>(needle.data());
  const auto length = static_cast<int32_t>(needle.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    const bool usable = c >= 0 && !sources.inside_longer.contains(c);
    characters.push_back({static_cast<std::size_t>(at - start),
                          usable ? characters_lowering_to(c, sources) : std::vector<UChar32>{},
                          usable});
  }

  // The longest stretch of usable characters whose variants stay few.
  std::size_t best_start = 0;
  std::size_t best_end = 0;
  std::size_t best_bytes = 0;
  for (std::size_t start = 0; start < characters.size(); ++start) {
    std::size_t count = 1;
    std::size_t stretch_bytes = 0;
    std::size_t end = start;
    while (end < characters.size() && characters[end].usable) {
      const std::size_t options = characters[end].from.size();
      if (options == 0) {
        // No character of any text lower-cases to this one: no text can match.
        active_ = true;
        return;
      }
      if (count * options > kMaxCaseVariants) break;
      count *= options;
      stretch_bytes += characters[end].byte_length;
      ++end;
    }
    if (stretch_bytes > best_bytes) {
      best_bytes = stretch_bytes;
      best_start = start;
      best_end = end;
    }
  }
  if (best_bytes == 0) return;

  variants_.push_back({});
  for (std::size_t i = best_start; i < best_end; ++i) {
    std::vector<std::string> longer;
    for (const std::string& prefix : variants_) {
      for (UChar32 c : characters[i].from) {
        std::string variant = prefix;
        append_code_point(c, variant);
        longer.push_back(std::move(variant));
      }
    }
    variants_ = std::move(longer);
  }
  active_ = true;
  std::size_t shortest = variants_.front().size();
  for (const std::string& variant : variants_) shortest = std::min(shortest, variant.size());
  key_bytes_ = std::min<std::size_t>(shortest, 4);
  key_mask_ = key_bytes_ == 4 ? 0xFFFFFFFFu : (1u << (8 * key_bytes_)) - 1;
  for (const std::string& variant : variants_) {
    char padded[4] = {};
    std::memcpy(padded, variant.data(), key_bytes_);
    const std::uint32_t key = leading_bytes(padded, key_mask_);
    keys_.push_back(key);
    const std::size_t bit = bucket_of(key);
    seen_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  // A pair that ends at offset j of some variant's first window_ bytes lets the window's end
  // move on by at most window_ - 1 - j; any other pair by window_ - 1.
  window_ = std::min<std::size_t>(shortest, 255);
  if (window_ >= 2) {
    skip_.fill(static_cast<std::uint8_t>(window_ - 1));
    for (const std::string& variant : variants_) {
      for (std::size_t j = 1; j < window_; ++j) {
        auto& skip = skip_[pair_bucket(variant.data() + j - 1)];
        skip = std::min(skip, static_cast<std::uint8_t>(window_ - 1 - j));
      }
    }
  }
}

bool CaseVariantFilter::holds_variant_at(const char* at, std::size_t left) const {
  for (const std::string& variant : variants_) {
    if (variant.size() <= left && std::memcmp(at, variant.data(), variant.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool CaseVariantFilter::scan_by_pairs(std::string_view text) const {
  const char* p = text.data();
  const std::size_t n = text.size();
  for (std::size_t end = window_ - 1; end < n;) {
    const std::uint8_t skip = skip_[pair_bucket(p + end - 1)];
    if (skip != 0) {
      end += skip;
      continue;
    }
    const std::size_t start = end + 1 - window_;
    if (holds_variant_at(p + start, n - start)) return true;
    ++end;
  }
  return false;
}

bool CaseVariantFilter::may_match(std::string_view text) const {
  if (!active_) return true;
  if (variants_.empty()) return false;
  if (window_ >= 4) return scan_by_pairs(text);
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 4 <= n; ++i) {
    const std::uint32_t key = leading_bytes(p + i, key_mask_);
    const std::size_t bit = bucket_of(key);
    if ((seen_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) continue;
    for (std::size_t v = 0; v < variants_.size(); ++v) {
      const std::string& variant = variants_[v];
      if (keys_[v] == key && variant.size() <= n - i &&
          std::memcmp(p + i, variant.data(), variant.size()) == 0) {
        return true;
      }
    }
  }
  // The last few positions, too short for the hash's four-byte read.
  for (; i < n; ++i) {
    if (holds_variant_at(p + i, n - i)) return true;
  }
  return false;
}

}  // namespace orvane::vault
