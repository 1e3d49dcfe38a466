#include "common/utf8.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvane
