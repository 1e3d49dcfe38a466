// Finding a hash key and displacements under which every key lands on an entry of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "config/asset_hash.hpp"

namespace orvane::tools {

// The first hash key tried; later tries derive theirs from it, so a build is repeatable.
inline constexpr std::uint64_t kFirstHashKey = 0xE207DE9EB6020399ull;

inline constexpr const char* kDuplicateKeyLead = "duplicate asset key: ";
inline constexpr const char* kNoPerfectHashText = "no perfect hash found for the asset keys";

struct PerfectHashLayout {
  std::uint64_t hash_key = 0;
  std::vector<config::AssetDisplacement> displacements;
  // order[i] is the index (into the keys given) of the key stored at entry i.
  std::vector<std::size_t> order;
};

// The same keys always give the same layout. No keys give no displacements and no entries.
Result<PerfectHashLayout> build_perfect_hash(const std::vector<std::string>& keys,
                                             std::uint64_t first_hash_key = kFirstHashKey);

}  // namespace orvane::tools
