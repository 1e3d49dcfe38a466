/*
 * Checks the invoke key helpers: z85_encode on fixed byte inputs, draw_invoke_key for length,
 * alphabet and freshness, and same_invoke_key for exact matching.
 */
#include "platform/app/ipc/invoke_key.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace orvane {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  const std::uint8_t bytes[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
  const std::uint8_t zeros[4] = {};
  EXPECT_EQ(z85_encode(zeros), "00000");
  const std::uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(z85_encode(ones), "%nSc0");
}

TEST(InvokeKey, IsTwentyZ85CharactersAndFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string key = draw_invoke_key();
    ASSERT_EQ(key.size(), kInvokeKeyLength);
    // find_first_not_of answers npos only when every character of the key is in the 85-character
    // alphabet.
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
    seen.insert(key);
  }
  // Fifty distinct entries in the set means no draw repeated.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(InvokeKey, ComparisonIsExact) {
  const std::string key = "W))4minQBX4+F5GTDtZ&";
  EXPECT_TRUE(same_invoke_key(key, key));
  // The near misses are empty, one short, one long, first letter's case changed, last character
  // changed, and the right length ending in a NUL, so the comparison must check length and every
  // byte.
  for (const std::string& offered : std::vector<std::string>{
           "", "W))4minQBX4+F5GTDtZ", "W))4minQBX4+F5GTDtZ&x", "w))4minQBX4+F5GTDtZ&",
           "W))4minQBX4+F5GTDtZ#", std::string("W))4minQBX4+F5GTDtZ\0", 20)}) {
    EXPECT_FALSE(same_invoke_key(key, offered)) << offered;
  }
}

}  // namespace
}  // namespace orvane
