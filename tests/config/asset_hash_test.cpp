// The hash and index arithmetic against values computed elsewhere.
#include "config/asset_hash.hpp"

#include <gtest/gtest.h>

namespace orvane::config {
namespace {

constexpr std::uint64_t kReleaseHashKey = 0xE207DE9EB6020399ull;

TEST(AssetHash, SipHashMatchesTheReferenceVectorOfTheEmptyMessage) {
  // SipHash-2-4, 128-bit, key bytes 00..0f: the first vector of the reference implementation,
  // which pins the key and output byte order.
  const auto [h1, h2] = siphash128("", 0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull, 2, 4);
  EXPECT_EQ(h1, 0xE6A825BA047F81A3ull);
  EXPECT_EQ(h2, 0x930255C71472F66Dull);
}

TEST(AssetHash, ReleaseKeyPlacesTheShellPagesInTheirDisplacementSlots) {
  EXPECT_EQ(asset_hash("/index.html", kReleaseHashKey).g % 141, 16u);
  EXPECT_EQ(asset_hash("/app/capture.html", kReleaseHashKey).g % 141, 20u);
}

TEST(AssetHash, TheKeyIsHashedWithoutLengthPrefixOrTerminator) {
  // Two keys that only a length prefix would keep apart hash differently by their bytes alone,
  // and the hash of a key equals the hash of the same bytes from any other buffer.
  const std::string owned = "/index.html";
  const auto a = asset_hash(owned, kReleaseHashKey);
  const auto b = asset_hash(std::string_view("/index.html\0", 11), kReleaseHashKey);
  EXPECT_EQ(a.g, b.g);
  EXPECT_EQ(a.f1, b.f1);
  EXPECT_EQ(a.f2, b.f2);
  EXPECT_NE(asset_hash(std::string_view("/index.html\0", 12), kReleaseHashKey).f1, a.f1);
}

TEST(AssetHash, IndexWrapsAtTwoToTheThirtyTwoBeforeTheEntryCount) {
  const AssetHashes hashes{0, 0xFFFFFFF0u, 0x12345678u};
  const AssetDisplacement displacement{3, 0x80000000u};
  const std::uint64_t wide = 0x80000000ull + 0xFFFFFFF0ull * 3 + 0x12345678ull;
  EXPECT_EQ(asset_index(hashes, displacement, 702), (wide % (1ull << 32)) % 702);
  EXPECT_NE(asset_index(hashes, displacement, 702), wide % 702);
}

TEST(AssetHash, OneDisplacementPairPerFiveEntries) {
  EXPECT_EQ(displacement_count_for(702), 141u);
  EXPECT_EQ(displacement_count_for(0), 0u);
  EXPECT_EQ(displacement_count_for(5), 1u);
  EXPECT_EQ(displacement_count_for(6), 2u);
}

}  // namespace
}  // namespace orvane::config
