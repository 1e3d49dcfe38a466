/*
 * Parses semantic version text into SemanticVersion and orders two versions by precedence. Parsing
 * strips the text from the right: an optional leading "v", then build metadata after the first
 * "+", then pre-release identifiers after the first "-", which must leave exactly three numeric
 * core parts. Comparison checks major, minor and patch as numbers, then the pre-release
 * identifiers one by one through compare_identifiers. The build field is never read when
 * comparing.
 */
#include "platform/app/plugins/updater/semantic_version.hpp"

#include <algorithm>
#include <charconv>

namespace orvane::updater {

namespace {

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part: digits without a leading zero, within 64 bits.
bool parse_number(std::string_view text, std::uint64_t& out) {
  // "0" passes but "01" fails. A value above 18446744073709551615 makes from_chars report
  // result_out_of_range, so the part is rejected.
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running i up to text.size() emits the last part. An empty text yields one empty part, and
  // "a..b" yields an empty middle part, which is_identifier rejects.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

int compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // This works because parsing rejects leading zeros, so a longer digit string is a larger
    // number: "10" against "9" returns 1. At equal lengths, comparing lexically gives the numeric
    // order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros
    return a.compare(b);
  }
  // A numeric identifier ranks below an alphanumeric one, so "2" comes before "alpha".
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  return a.compare(b);
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const std::string original(text);
  // original keeps the full text, including any "v", so that error messages quote what was given.
  if (text.starts_with('v')) text.remove_prefix(1);
  SemanticVersion version;
  // The "+" is cut off before the "-" is searched, so a dash inside build metadata such as
  // "1.0.0+build-7" is not read as the start of a pre-release.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    for (std::string_view part : split(build, '.'))
      if (!is_identifier(part)) return fail_with(kInvalidVersionLead, original);
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split(text.substr(dash + 1), '.')) {
      std::uint64_t ignored = 0;
      // Only all-digit identifiers must avoid leading zeros and fit in 64 bits: "01" fails, while
      // "0a" is accepted as alphanumeric.
      if (!is_identifier(part) || (is_digits(part) && !parse_number(part, ignored)))
        return fail_with(kInvalidVersionLead, original);
      version.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3 || !parse_number(core[0], version.major) ||
      !parse_number(core[1], version.minor) || !parse_number(core[2], version.patch))
    return fail_with(kInvalidVersionLead, original);
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
    if (x != y) return x < y ? -1 : 1;
  // A release outranks its own pre-releases: with a = 1.0.0 and b = 1.0.0-rc, a's list is empty,
  // so the result is 1.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i)
    if (int order = compare_identifiers(a.pre_release[i], b.pre_release[i]); order != 0)
      return order < 0 ? -1 : 1;
  // When every shared identifier is equal, the longer list wins, so "alpha" is lower than
  // "alpha.1".
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace orvane::updater
