// The embedded asset table assembled in memory: the generator writes it out as source, tests
// look files up in it through the same view the application uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asset_table_gen/asset_compression.hpp"
#include "asset_table_gen/asset_folder.hpp"
#include "asset_table_gen/perfect_hash_builder.hpp"
#include "common/result.hpp"
#include "config/embedded_assets.hpp"

namespace orvane::tools {

struct AssetTableOptions {
  int quality = kDefaultBrotliQuality;
  unsigned jobs = 1;  // compression threads
  std::uint64_t first_hash_key = kFirstHashKey;
};

// Owns everything the view points into. Move-only: the view's keys point into its strings.
class BuiltAssetTable {
 public:
  BuiltAssetTable() = default;
  BuiltAssetTable(BuiltAssetTable&&) noexcept = default;
  BuiltAssetTable& operator=(BuiltAssetTable&&) noexcept = default;
  BuiltAssetTable(const BuiltAssetTable&) = delete;
  BuiltAssetTable& operator=(const BuiltAssetTable&) = delete;

  config::EmbeddedAssetTable view() const;

  std::uint64_t hash_key = 0;
  std::vector<config::AssetDisplacement> displacements;
  std::vector<std::string> keys;  // in entry order
  std::vector<config::AssetEntry> entries;
  Bytes blob;  // the compressed streams, one after another in entry order
  std::vector<std::string> script_hash_texts;  // in key order
  std::vector<config::ScriptHash> script_hashes;
};

// Compresses every file, lays out the perfect hash and hashes the scripts. Identical input
// gives an identical table whatever the number of threads.
Result<BuiltAssetTable> build_asset_table(const std::vector<SourceFile>& files,
                                          const AssetTableOptions& options = {});

}  // namespace orvane::tools
