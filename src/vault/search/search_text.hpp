// What search does with one file's text: the needle, the display title, the match and the
// snippet around it. Pure functions of their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vault/search/ascii_fold_find.hpp"
#include "vault/search/case_variant_filter.hpp"

namespace orvane::vault {

inline constexpr std::uint64_t kMaxSearchedFileBytes = 2097152;  // 2 MiB, inclusive
inline constexpr std::size_t kMaxSearchHits = 50;
inline constexpr std::size_t kTitleScanLines = 40;
inline constexpr std::size_t kMaxTitleCharacters = 120;
inline constexpr std::size_t kSnippetContextBytes = 40;
inline constexpr const char* kSnippetCutMark = "\xE2\x80\xA6";  // "…"
inline constexpr const char* kFrontMatterFence = "---";
inline constexpr const char* kFrontMatterTitleKey = "title:";

// The query as search compares it: Unicode white space trimmed from both ends, then
// lower-cased. Empty when nothing is left.
std::string search_needle(std::string_view query);

// The file's stem (its name without the last extension; a name whose only dot comes first is
// its own stem), or "Untitled" when there is none or it is not valid UTF-8.
std::string title_from_name(std::string_view file_name);

// The display title of a file: the first heading with text among the 40 lines after the front
// matter (or from the first line without one), else the front matter's `title:`, else the
// name's stem. Headings and front-matter titles keep their first 120 characters.
std::string derive_title(std::string_view file_name, std::string_view text);

// The text around a match found at byte match (of length bytes) of the lower-cased text: 40
// bytes each side, both ends moved back to the start of a character, line breaks turned into
// spaces, and "…" where the text was cut.
std::string make_snippet(std::string_view text, std::size_t match, std::size_t length);

struct TextHit {
  std::string title;
  std::string snippet;  // empty when the title matched
};

// One search's test of one file at a time. Keeps its working storage between files, so one
// matcher per thread reads any number of files without allocating for each.
class TextMatcher {
 public:
  explicit TextMatcher(std::string needle);

  // The hit for a file with this name (its last path component) and these bytes, or nothing
  // when it does not match or the bytes are not valid UTF-8.
  std::optional<TextHit> match(std::string_view file_name, std::string_view text);

  const std::string& needle() const { return needle_; }

 private:
  // The match through the lowered text, for a needle or a text that is not all ASCII; the text
  // is ASCII up to ascii_bytes.
  std::optional<TextHit> match_lowered(std::string_view file_name, std::string_view text,
                                       std::size_t ascii_bytes);

  std::string needle_;
  bool needle_ascii_ = true;
  // An ASCII text is searched as it was read, without a lowered copy.
  AsciiFoldFinder ascii_finder_;
  // Spares the lower-casing of a non-ASCII text that cannot hold the needle.
  CaseVariantFilter filter_;
  std::string lowered_;
};

}  // namespace orvane::vault
