// Semantic versions ("1.4.0", "2.0.0-beta.2+build.7") and their precedence, which decides
// whether an offered update is newer than the running program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace orvane::updater {

inline constexpr const char* kInvalidVersionLead = "invalid version: ";

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
  std::string build;                     // ignored by precedence
};

// A leading "v" is accepted ("v1.2.3"), as release tags often carry one.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Negative, zero or positive as a has lower, equal or higher precedence than b: a
// pre-release comes before its release, numeric identifiers compare as numbers and before
// alphanumeric ones, and build metadata does not count.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace orvane::updater
