/*
 * Checks the name rules behind the vault listing: which relative paths are listable, how a path
 * becomes relative to the vault root, how invalid UTF-8 is replaced, and how a filesystem's type
 * and flags map to case sensitivity. The last test also probes a real folder by path and by
 * descriptor.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "support/temp_dir.hpp"
#include "vault/listing/case_sensitivity.hpp"
#include "vault/listing/listable_name.hpp"
#include "vault/paths/vault_relative_path.hpp"

namespace orvane::vault {
namespace {

// A dot-prefixed component anywhere refuses the path, but .ntmp refuses only as the last
// extension, so plan.ntmp.md passes. A trailing slash or a trailing /. component is tolerated,
// while a .. component, ., /, the empty path and bytes that are not UTF-8 are refused.
TEST(ListingNames, IsListableName) {
  // clang-format off
  const std::pair<const char*, bool> cases[] = {
      {"plan.md", true},        {"notes/plan.md", true},  {"no-extension", true},
      {"a/b/", true},           {"a/b/.", true},          {"node_modules", true},
      {".hidden.md", false},    {"a/.git", false},        {"plan.md.ntmp", false},
      {"x.ntmp/", false},       {"plan.ntmp.md", true},   {"..", false},
      {"a/..", false},          {"/", false},             {"", false},
      {".", false},             {"bad\xff", false},       {"\xC3\xA9t\xC3\xA9.md", true},
  };
  // clang-format on
  for (const auto& [path, expected] : cases) EXPECT_EQ(is_listable_name(path), expected) << path;
}

TEST(ListingNames, VaultRelativePath) {
  struct Case {
    const char* root;
    std::optional<const char*> path;
    const char* expected;
  };
  // A path that is outside the root, equal to it or absent gives the empty string. /vx is not
  // under /v because whole components are compared. Doubled slashes and ./ collapse in root and
  // path, invalid bytes become a replacement sequence, and a relative root works against a
  // relative path.
  const Case cases[] = {
      {"/v", "/v/a/b.md", "a/b.md"},
      {"/v/", "/v/a.md", "a.md"},
      {"/v", "/v", ""},
      {"/v", std::nullopt, ""},
      {"/v", "/vx/a.md", ""},  // compared by components, not bytes
      {"/v", "/w/a.md", ""},
      {"/v", "/v//a//b.md", "a/b.md"},
      {"/v/./", "/v/a.md", "a.md"},
      {"/v", "/v/a\\b.md", "a/b.md"},  // '\' always becomes '/'
      {"/v", "/v/bad\xff.md", "bad\xEF\xBF\xBD.md"},
      {"rel", "rel/x", "x"},
  };
  for (const auto& c : cases) {
    // Turns the case's optional pointer into the optional view the function takes, so the no-path
    // case stays distinct from an empty path.
    const std::optional<std::string_view> path =
        c.path ? std::optional<std::string_view>(*c.path) : std::nullopt;
    EXPECT_EQ(vault_relative_path(c.root, path), c.expected)
        << c.root << " " << c.path.value_or("none");
  }
}

TEST(ListingNames, Utf8LossyReplacesEachMaximalInvalidPart) {
  EXPECT_EQ(utf8_lossy("plain"), "plain");
  EXPECT_EQ(utf8_lossy("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one replacement; a lone continuation byte is one each.
  EXPECT_EQ(utf8_lossy("\xE2\x82"
                       "x"),
            "\xEF\xBF\xBD"
            "x");
  // Each of the two lone continuation bytes becomes its own three-byte replacement, six bytes in
  // all.
  EXPECT_EQ(utf8_lossy("\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Surrogates and overlong forms are invalid from their lead byte's second byte on.
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CaseSensitivity, Classification) {
  constexpr long kExt4 = 0xef53;
  constexpr long kVfat = 0x4d44;
  constexpr long kExfat = 0x2011bab0;
  constexpr long kNtfs3 = 0x7366746e;
  constexpr unsigned kCaseFold = 0x40000000;
  // An ext4 flag word without kCaseFold is sensitive, and with it insensitive. Ext4 with unknown
  // flags is undetermined, an unknown type with known zero flags is sensitive, and nothing known
  // is undetermined.
  EXPECT_EQ(classify_case_sensitivity(kExt4, 0x80000u), CaseSensitivity::sensitive);
  EXPECT_EQ(classify_case_sensitivity(kExt4, 0x80000u | kCaseFold), CaseSensitivity::insensitive);
  EXPECT_EQ(classify_case_sensitivity(kExt4, std::nullopt), CaseSensitivity::undetermined);
  EXPECT_EQ(classify_case_sensitivity(std::nullopt, 0u), CaseSensitivity::sensitive);
  EXPECT_EQ(classify_case_sensitivity(std::nullopt, std::nullopt), CaseSensitivity::undetermined);
  // These three types count as case-folding whatever the flags are, known or not.
  for (long folding : {kVfat, kExfat, kNtfs3}) {
    EXPECT_EQ(classify_case_sensitivity(folding, std::nullopt), CaseSensitivity::insensitive);
    EXPECT_EQ(classify_case_sensitivity(folding, 0u), CaseSensitivity::insensitive);
  }
}

TEST(CaseSensitivity, ProbingFolders) {
  testing::TempDir dir;
  EXPECT_EQ(probe_case_sensitivity(dir.at("missing")), CaseSensitivity::undetermined);
  // The path is dir.path() followed by a NUL and x. A C-string call would stop at the NUL and
  // reach a real folder, so the undetermined answer shows the probe refuses the embedded NUL.
  EXPECT_EQ(probe_case_sensitivity(dir.path() + std::string("\0x", 2)),
            CaseSensitivity::undetermined);
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // Probing an open descriptor and probing the same folder by path must agree.
  EXPECT_EQ(probe_case_sensitivity_fd(fd), probe_case_sensitivity(dir.path()));
  ::close(fd);
}

}  // namespace
}  // namespace orvane::vault
