#include "asset_table_gen/perfect_hash_builder.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>

namespace orvane::tools {

namespace {

using config::AssetDisplacement;
using config::AssetHashes;

constexpr int kMaxHashKeyTries = 64;

std::uint64_t next_hash_key(std::uint64_t& state) {
  // splitmix64: a fixed, well-spread sequence from the first key.
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Places the keys bucket by bucket, biggest buckets first, each with the first displacement
// pair (d1, d2) that puts all its keys on free entries. Answers nothing when a bucket fits
// nowhere, and the caller tries another hash key.
std::optional<PerfectHashLayout> try_hash_key(const std::vector<std::string>& keys,
                                              std::uint64_t hash_key) {
  const std::size_t n = keys.size();
  const std::size_t bucket_count = config::displacement_count_for(n);
  std::vector<AssetHashes> hashes(n);
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) {
    hashes[i] = config::asset_hash(keys[i], hash_key);
    buckets[hashes[i].g % bucket_count].push_back(i);
  }
  std::vector<std::size_t> bucket_order(bucket_count);
  std::iota(bucket_order.begin(), bucket_order.end(), 0);
  std::stable_sort(bucket_order.begin(), bucket_order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  PerfectHashLayout layout;
  layout.hash_key = hash_key;
  layout.displacements.assign(bucket_count, AssetDisplacement{});
  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  std::vector<std::size_t> owner(n, kFree);
  // try_stamp[e] == stamp marks entry e as taken by the pair being tried right now.
  std::vector<std::uint64_t> try_stamp(n, 0);
  std::uint64_t stamp = 0;
  std::vector<std::size_t> slots;

  for (std::size_t bucket : bucket_order) {
    const auto& members = buckets[bucket];
    if (members.empty()) break;  // sorted by size: the rest are empty too
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++stamp;
        slots.clear();
        bool fits = true;
        for (std::size_t key_index : members) {
          const std::size_t slot = config::asset_index(hashes[key_index], {d1, d2}, n);
          if (owner[slot] != kFree || try_stamp[slot] == stamp) {
            fits = false;
            break;
          }
          try_stamp[slot] = stamp;
          slots.push_back(slot);
        }
        if (!fits) continue;
        for (std::size_t k = 0; k < members.size(); ++k) owner[slots[k]] = members[k];
        layout.displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  layout.order = std::move(owner);
  return layout;
}

}  // namespace

Result<PerfectHashLayout> build_perfect_hash(const std::vector<std::string>& keys,
                                             std::uint64_t first_hash_key) {
  std::set<std::string_view> seen;
  for (const std::string& key : keys)
    if (!seen.insert(key).second) return fail_with(kDuplicateKeyLead, key);
  if (keys.empty()) return PerfectHashLayout{first_hash_key, {}, {}};

  std::uint64_t state = first_hash_key;
  std::uint64_t hash_key = first_hash_key;
  for (int attempt = 0; attempt < kMaxHashKeyTries; ++attempt) {
    if (auto layout = try_hash_key(keys, hash_key)) return std::move(*layout);
    hash_key = next_hash_key(state);
  }
  return fail(kNoPerfectHashText);
}

}  // namespace orvane::tools
