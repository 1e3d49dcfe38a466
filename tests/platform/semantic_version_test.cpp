// Version precedence, which decides whether an update is newer.
#include "platform/app/plugins/updater/semantic_version.hpp"

#include <gtest/gtest.h>

namespace orvane::updater {
namespace {

// Parses both strings and answers compare_versions, negative, zero or positive; a parse failure
// aborts, so only valid versions belong in its calls.
int order(const char* a, const char* b) {
  auto x = parse_semantic_version(a);
  auto y = parse_semantic_version(b);
  if (!x || !y) std::abort();
  return compare_versions(*x, *y);
}

TEST(SemanticVersion, Precedence) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // The ordering chain of the semantic versioning rules, and the numeric traps.
  const Case cases[] = {
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"0.7.0", "0.7.1"},
      {"0.7.9", "0.10.0"},
      {"0.9.0", "1.0.0"},
      {"1.9.9", "1.10.0"},
      {"0.7.0", "0.8.0-beta.1"},
  };
  // Each pair is checked both ways. beta.2 below beta.11 and 0.7.9 below 0.10.0 show numeric parts
  // compare as numbers, not as text.
  for (const Case& c : cases) {
    EXPECT_LT(order(c.lower, c.higher), 0) << c.lower << " < " << c.higher;
    EXPECT_GT(order(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
  }
  // Build metadata plays no part in precedence, and a leading v is accepted and ignored.
  EXPECT_EQ(order("1.0.0+build.1", "1.0.0+build.2"), 0);
  EXPECT_EQ(order("v0.7.0", "0.7.0"), 0);
}

TEST(SemanticVersion, MalformedVersionsAreRefused) {
  // Each refusal's message is kInvalidVersionLead followed by the input as given; the list covers
  // missing or extra parts, leading zeros, empty identifiers, an underscore in build metadata, a
  // leading space and a major part too large to hold.
  for (const char* bad :
       {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+",
        "1.2.3+a_b", "a.b.c", "1.2.-3", " 1.2.3", "99999999999999999999.0.0"}) {
    auto parsed = parse_semantic_version(bad);
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.message(), std::string(kInvalidVersionLead) + bad);
  }
  // Pre-release identifiers are split on dots, while the build part is kept as one string.
  auto full = parse_semantic_version("2.0.0-beta.2+exp.sha.5114f85");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->major, 2u);
  EXPECT_EQ(full->pre_release, (std::vector<std::string>{"beta", "2"}));
  EXPECT_EQ(full->build, "exp.sha.5114f85");
}

}  // namespace
}  // namespace orvane::updater
