// The prefilter of non-ASCII texts: the variants it looks for, and that it never rules out a
// text whose lower-cased form holds the needle, for every character that has a case.
#include "vault/search/case_variant_filter.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vault/search/search_reference.hpp"

namespace orvane::vault {
namespace {

namespace reference = testing::reference;

bool has(const std::vector<std::string>& variants, const std::string& one) {
  return std::find(variants.begin(), variants.end(), one) != variants.end();
}

TEST(CaseVariantFilter, LooksForEveryCaseOfTheNeedle) {
  struct Case {
    const char* needle;
    std::vector<std::string> among;  // variants that must be looked for
    std::size_t count;
  };
  const Case cases[] = {
      {"\xD0\xB6", {"\xD0\xB6", "\xD0\x96"}, 2},                  // ж Ж
      {"k", {"k", "K", "\xE2\x84\xAA"}, 3},                       // the Kelvin sign too
      {"\xC3\xA5", {"\xC3\xA5", "\xC3\x85", "\xE2\x84\xAB"}, 3},  // å Å and the Angstrom sign
      {"\xCF\x82", {"\xCF\x82", "\xCE\xA3"}, 2},                  // ς from the capital sigma
      {"\xCE\xB1\xCF\x82", {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82"}, 4},  // ας, ΑΣ
      {"\xC7\x86", {"\xC7\x86", "\xC7\x85", "\xC7\x84"}, 3},              // dž, Dž, DŽ
      {"1-2", {"1-2"}, 1},
  };
  for (const Case& c : cases) {
    const CaseVariantFilter filter(c.needle);
    ASSERT_TRUE(filter.active()) << c.needle;
    EXPECT_EQ(filter.variants().size(), c.count) << c.needle;
    for (const std::string& one : c.among) EXPECT_TRUE(has(filter.variants(), one)) << c.needle;
  }
}

TEST(CaseVariantFilter, KeepsToStretchesWithoutTheDottedCapitalsParts) {
  // U+0130 lowers to "i" and a combining dot: neither may anchor a variant.
  EXPECT_FALSE(CaseVariantFilter("i").active());
  EXPECT_FALSE(CaseVariantFilter("i\xCC\x87").active());
  EXPECT_TRUE(CaseVariantFilter("i\xCC\x87").may_match("\xC4\xB0"));
  const CaseVariantFilter around("xi\xCC\x87yz");  // the longest clean stretch is "yz"
  ASSERT_TRUE(around.active());
  EXPECT_TRUE(has(around.variants(), "YZ"));
  EXPECT_TRUE(around.may_match("X\xC4\xB0YZ"));
  EXPECT_FALSE(around.may_match("X\xC4\xB0Y Z"));
}

TEST(CaseVariantFilter, StaysFewVariantsForLongNeedles) {
  const CaseVariantFilter filter("abcdefghjklmnopq");
  ASSERT_TRUE(filter.active());
  EXPECT_LE(filter.variants().size(), kMaxCaseVariants);
  EXPECT_GE(filter.variants().front().size(), 5u);
  EXPECT_TRUE(filter.may_match("xx ABCDEFGHJKLMNOPQ"));
  EXPECT_FALSE(filter.may_match("abcd efgh jklm nopq \xD0\x96"));
}

TEST(CaseVariantFilter, NeverRulesOutAnyCasedCharacterOrItsNeighbours) {
  int checked = 0;
  for (UChar32 c = 0x41; c <= 0x10FFFF; ++c) {
    if (!u_hasBinaryProperty(c, UCHAR_CASED) &&
        !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_LOWERCASED))
      continue;
    const std::string one = reference::encode(std::u32string(1, static_cast<char32_t>(c)));
    // Alone, between letters (which matters to the sigma), and at every cut of the text.
    const std::string texts[] = {one, "A" + one + "B", "\xCE\x91" + one, one + "\xD0\x96" + one};
    for (const std::string& text : texts) {
      const std::string lowered = reference::lowercase(text);
      const std::u32string points = reference::decode(lowered);
      for (std::size_t from = 0; from < points.size(); ++from) {
        for (std::size_t to = from + 1; to <= points.size(); ++to) {
          const std::string needle = reference::encode(points.substr(from, to - from));
          ASSERT_TRUE(CaseVariantFilter(needle).may_match(text))
              << "U+" << std::hex << c << " needle " << needle << " text " << text;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 10000);
}

TEST(CaseVariantFilter, RulesOutTextsWithoutAnyVariant) {
  const CaseVariantFilter filter("\xD0\xB6\xD1\x83\xD0\xBA");    // жук
  EXPECT_TRUE(filter.may_match("\xD0\x96\xD0\xA3\xD0\x9A"));     // ЖУК
  EXPECT_TRUE(filter.may_match("a \xD0\x96\xD1\x83\xD0\x9A!"));  // ЖуК
  EXPECT_FALSE(filter.may_match("\xD0\xB6 \xD1\x83\xD0\xBA"));   // ж ук
  EXPECT_FALSE(filter.may_match(""));
  EXPECT_FALSE(filter.may_match("\xD0\xB6\xD1\x83"));
}

}  // namespace
}  // namespace orvane::vault
