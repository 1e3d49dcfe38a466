// The search's lower-casing against ICU's string lower-casing of the whole text.
#include "vault/search/text_lowercase.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <string>

#include "vault/search/search_reference.hpp"

namespace orvane::vault {
namespace {

std::string utf8_of(UChar32 c) {
  char buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, c);
  return std::string(buffer, static_cast<std::size_t>(length));
}

TEST(Lowercase, KnownMappings) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Hello, WORLD 42!", "hello, world 42!"},
      {"@[`{", "@[`{"},                         // the bytes around A-Z and a-z
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // İ: two bytes become three
      {"\xE2\x84\xAA", "k"},                    // Kelvin sign: to ASCII
      {"\xE1\xBA\x9E", "\xC3\x9F"},             // capital sharp s
      {"\xC7\x85", "\xC7\x86"},                 // title-case Dž
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: final ς
      {"\xCE\xA3", "\xCF\x83"},                                                  // Σ alone
      {"\xCE\x91\xCE\xA3\xCE\x91", "\xCE\xB1\xCF\x83\xCE\xB1"},                  // inside a word
      {"A\xCE\xA3.", "a\xCF\x82."},                                              // after ASCII
      {"A\xCE\xA3"
       "b",
       "a\xCF\x83"
       "b"},
      {"\xE4\xB8\xAD\xE6\x96\x87 ABC", "\xE4\xB8\xAD\xE6\x96\x87 abc"},  // CJK passes as is
      {"\xF0\x9F\x98\x80X", "\xF0\x9F\x98\x80x"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(lowercase(text), expected);
    EXPECT_EQ(testing::reference::lowercase(text), expected);
  }
}

TEST(Lowercase, EveryCodePointAgreesWithIcu) {
  std::size_t changed = 0;
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    if (U_IS_SURROGATE(c)) continue;
    // Alone, and between ASCII letters, where a mapping that looked at its neighbours would
    // show itself.
    const std::string alone = utf8_of(c);
    const std::string framed = "Ab" + alone + "Cd";
    const std::string ours = lowercase(alone);
    if (ours != testing::reference::lowercase(alone) ||
        lowercase(framed) != testing::reference::lowercase(framed)) {
      ADD_FAILURE() << "U+" << std::hex << c;
      return;
    }
    if (ours != alone) ++changed;
  }
  EXPECT_GT(changed, 1000u);  // the loop did see letters with a lower-case form
}

TEST(Lowercase, AsciiRunsOfEveryLengthAndAlignment) {
  std::string all;
  for (int c = 1; c < 128; ++c) all += static_cast<char>(c);
  for (std::size_t start = 0; start < 9; ++start) {
    for (std::size_t length = 0; start + length <= all.size(); length += 7) {
      const std::string text = all.substr(start, length);
      std::string expected = text;
      for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string ours;
      ascii_lowercase_into(text, ours);
      ASSERT_EQ(ours, expected) << start << "+" << length;
      ASSERT_EQ(lowercase(text), expected);
      ASSERT_TRUE(is_ascii(text));
    }
  }
  EXPECT_EQ(ascii_prefix_length("abcdefghij\xC3\xA9z"), 10u);
  EXPECT_FALSE(is_ascii("abcdefgh\x80"));
}

}  // namespace
}  // namespace orvane::vault
