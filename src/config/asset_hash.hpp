// The perfect-hash arithmetic of the embedded asset table, shared by the build-time generator
// and the lookup so both place every key by the same rule. Header-only because the generator
// is built before the library that holds the table.
//
// A key is hashed with SipHash-1-3 in its 128-bit form under the key pair (0, hash key); the
// first half h1 gives the displacement slot g (its high 32 bits) and f1 (its low 32 bits), the
// second half h2 gives f2 (its low 32 bits). The entry index is
// (d2 + f1 * d1 + f2) mod 2^32, then mod the number of entries.
#pragma once

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace orvane::config {

struct AssetHashes {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};

struct AssetDisplacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

namespace detail {

// Fetched once; an EVP_MAC may be shared between threads, its contexts may not.
inline EVP_MAC* siphash_mac() {
  static EVP_MAC* const mac = [] {
    EVP_MAC* fetched = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    if (fetched == nullptr) std::abort();  // invariant: the default provider has SipHash
    return fetched;
  }();
  return mac;
}

inline std::uint64_t load_le64(const unsigned char* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace detail

// SipHash with c compression and d finalisation rounds, 128-bit output, key words k0 and k1
// (each read little-endian from the 16-byte key, as the reference does). Answers (h1, h2).
inline std::array<std::uint64_t, 2> siphash128(std::string_view bytes, std::uint64_t k0,
                                               std::uint64_t k1, unsigned c_rounds,
                                               unsigned d_rounds) {
  std::array<unsigned char, 16> key{};
  for (int i = 0; i < 8; ++i) {
    key[i] = static_cast<unsigned char>(k0 >> (8 * i));
    key[8 + i] = static_cast<unsigned char>(k1 >> (8 * i));
  }
  std::size_t size = 16;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
      OSSL_PARAM_END,
  };
  EVP_MAC_CTX* context = EVP_MAC_CTX_new(detail::siphash_mac());
  std::array<unsigned char, 16> out{};
  std::size_t written = 0;
  const bool ok =
      context != nullptr && EVP_MAC_init(context, key.data(), key.size(), params) == 1 &&
      EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ==
          1 &&
      EVP_MAC_final(context, out.data(), &written, out.size()) == 1 && written == out.size();
  EVP_MAC_CTX_free(context);
  if (!ok) std::abort();  // invariant: only memory exhaustion makes a MAC fail
  return {detail::load_le64(out.data()), detail::load_le64(out.data() + 8)};
}

// The key's bytes as they are: no length prefix, no terminator.
inline AssetHashes asset_hash(std::string_view key, std::uint64_t hash_key) {
  const auto [h1, h2] = siphash128(key, 0, hash_key, 1, 3);
  return {static_cast<std::uint32_t>(h1 >> 32), static_cast<std::uint32_t>(h1),
          static_cast<std::uint32_t>(h2)};
}

// Unsigned 32-bit arithmetic wraps, which is the reduction modulo 2^32 the index wants.
inline std::size_t asset_index(const AssetHashes& hashes, AssetDisplacement displacement,
                               std::size_t entry_count) {
  const std::uint32_t mixed = displacement.d2 + hashes.f1 * displacement.d1 + hashes.f2;
  return mixed % entry_count;
}

// One displacement pair for every five entries, rounded up.
inline constexpr std::size_t kAssetsPerDisplacement = 5;
inline constexpr std::size_t displacement_count_for(std::size_t entry_count) {
  return (entry_count + kAssetsPerDisplacement - 1) / kAssetsPerDisplacement;
}

}  // namespace orvane::config
