// Name rules: how a typed title becomes a file name, and the free-name candidates that the
// create, rename and import commands try in order. Pure functions of their text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::vault {

inline constexpr const char* kUntitledStem = "Untitled";
inline constexpr const char* kDefaultNoteExtension = "md";
inline constexpr std::size_t kMaxStemCharacters = 80;
// The longest file name a Linux file system takes, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;
// Note candidates run Plan.md, Plan-2.md ... Plan-9998.md.
inline constexpr int kLastNoteCandidate = 9998;
// Import candidates run report.pdf, report 2.pdf ... report 998.pdf.
inline constexpr int kLastImportCandidate = 998;

// Replaces reserved and control characters by '-', trims white space and dots from the
// ends, folds inner white-space runs to one space, then keeps the first 80 characters;
// "Untitled" when nothing is left. Never empty, never holds a separator.
std::string title_to_file_stem(std::string_view title);

// The stem cut further at a character boundary so that it and a suffix of suffix_bytes fit
// in one file name. Keeps at least one character: a name that still does not fit is left
// for the system to refuse.
std::string fit_stem_to_name_limit(std::string stem, std::size_t suffix_bytes);

// Unicode White_Space removed from both ends (invalid UTF-8 bytes count as text).
std::string_view trim_white_space(std::string_view text);

// The note's extension for its renamed name: the text after the last '.' of file_name,
// where a name whose only '.' comes first has none; "md" when that is missing, empty or
// not valid UTF-8.
std::string note_extension(std::string_view file_name);

// Candidate n (1-based) of a note: stem.ext for n = 1, stem-n.ext after.
std::string note_candidate(std::string_view stem, std::string_view extension, int n);

// A name split at its last '.', unless that '.' is its first character (then the whole
// name is the stem and there is no extension).
struct SplitName {
  std::string stem;
  bool has_extension = false;
  std::string extension;  // the text after the dot, which may be empty ("a." has one)
};
SplitName split_import_name(std::string_view file_name);

// Candidate n (1-based) of an import: the name itself for n = 1, "stem n.ext" after
// ("stem n" without an extension).
std::string import_candidate(const SplitName& name, int n);

}  // namespace orvane::vault
