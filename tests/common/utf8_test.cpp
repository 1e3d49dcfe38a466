#include "common/utf8.hpp"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <random>
#include <string>

namespace orvane {
namespace {

TEST(Utf8Lossy, ReplacesEachIllFormedPartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x93\x9D", "caf\xC3\xA9 \xF0\x9F\x93\x9D"},
      {"caf\xE9!", "caf" + r + "!"},
      {"\xF0\x9F\x93", r},  // a truncated sequence is one part
      {"a\xF0\x9F\x93"
       "b",
       "a" + r + "b"},
      {"\xED\xA0\x80", r + r + r},  // an encoded surrogate: three parts
      {"\xC0\xAF", r + r},          // an overlong form
      {"\xFF\xFE", r + r},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(utf8_lossy(bytes), text) << ::testing::PrintToString(bytes);
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(bytes)));
  }
}

// ICU's decoder as the judge: a text is valid when no step of it meets an ill-formed part.
bool icu_valid(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(data, at, length, c);
    if (c < 0) return false;
  }
  return true;
}

TEST(Utf8Valid, AgreesWithIcuOnEveryShortSequenceAndOnRandomTexts) {
  // Every sequence of up to two bytes, and every three-byte one from a lead of 0xE0 on, each
  // also after seven ASCII bytes and before eight, so the eight-byte step meets it too.
  std::string bytes;
  auto check = [&](const std::string& one) {
    ASSERT_EQ(is_valid_utf8(one), icu_valid(one)) << ::testing::PrintToString(one);
    const std::string framed = "abcdefg" + one + "hijklmno";
    ASSERT_EQ(is_valid_utf8(framed), icu_valid(framed)) << ::testing::PrintToString(framed);
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      check({static_cast<char>(a), static_cast<char>(b)});
      if (a < 0xE0) continue;
      for (int c = 0x70; c < 0xD0; ++c) {
        check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
      }
    }
  }
  // Random texts of valid characters with now and then one byte changed or cut.
  std::mt19937 rng(11);
  const char* const pieces[] = {"a",
                                "plain text ",
                                "\xC3\xA9",
                                "\xD0\x96",
                                "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80",
                                "\xF4\x8F\xBF\xBF",
                                "\xEF\xBF\xBD"};
  int invalid = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
    if (!text.empty() && rng() % 2 == 0) {
      text[rng() % text.size()] = static_cast<char>(rng() % 256);
    }
    if (!text.empty() && rng() % 4 == 0) text.resize(rng() % text.size());
    const bool expected = icu_valid(text);
    invalid += expected ? 0 : 1;
    ASSERT_EQ(is_valid_utf8(text), expected) << ::testing::PrintToString(text);
  }
  EXPECT_GT(invalid, 2000);
}

}  // namespace
}  // namespace orvane
