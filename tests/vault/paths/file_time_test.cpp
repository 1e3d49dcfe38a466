/*
 * Checks the two timestamp conversions to Unix milliseconds. Tick counts are 100-nanosecond units
 * counted from kEpoch, so kEpoch + 10000 is 1 ms. Results are truncated, and anything before Unix
 * time zero clamps to 0.
 */
#include "vault/paths/file_time.hpp"

#include <gtest/gtest.h>

namespace orvane::vault {
namespace {

constexpr std::uint64_t kEpoch = 116444736000000000ull;

// Splits a 64-bit tick count into the low and high 32-bit halves that filetime_to_unix_ms takes.
std::uint64_t convert(std::uint64_t ticks) {
  return filetime_to_unix_ms(static_cast<std::uint32_t>(ticks & 0xffffffffu),
                             static_cast<std::uint32_t>(ticks >> 32));
}

TEST(FiletimeToUnixMs, EpochBoundaries) {
  EXPECT_EQ(convert(kEpoch - 1), 0u);
  EXPECT_EQ(convert(0), 0u);
  EXPECT_EQ(convert(kEpoch), 0u);
  EXPECT_EQ(convert(kEpoch + 9999), 0u);
  EXPECT_EQ(convert(kEpoch + 10000), 1u);
  EXPECT_EQ(convert(0xFFFFFFFFFFFFFFFFull), 0u);  // negative as a signed count
  // 17000000000000000 ticks divided by 10000 ticks per millisecond gives 1700000000000 ms.
  EXPECT_EQ(convert(kEpoch + 17000000000000000ull), 1700000000000u);
}

TEST(UnixMsFromTimespec, AgreesWithTheFileTimeConversion) {
  // Nanoseconds are truncated, not rounded: 123999999 ns adds 123 ms. Negative seconds clamp to 0.
  EXPECT_EQ(unix_ms_from_timespec({1700000000, 123999999}), 1700000000123u);
  EXPECT_EQ(unix_ms_from_timespec({0, 999999}), 0u);
  EXPECT_EQ(unix_ms_from_timespec({0, 1000000}), 1u);
  EXPECT_EQ(unix_ms_from_timespec({-1, 999999999}), 0u);
  EXPECT_EQ(unix_ms_from_timespec({-86400, 0}), 0u);
}

}  // namespace
}  // namespace orvane::vault
