// Asset tables built in memory by the generator's own builder, for lookups and serving.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_table_gen/asset_table_builder.hpp"

namespace orvane::testing {

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string text_of_bytes(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Quality 1 keeps the tests quick; the stream format is the same at every quality.
inline tools::BuiltAssetTable build_table(
    const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<tools::SourceFile> sources;
  for (const auto& [key, contents] : files) sources.push_back({key, bytes_of(contents)});
  auto built = tools::build_asset_table(sources, {.quality = 1, .jobs = 2});
  if (!built) std::abort();
  return std::move(*built);
}

// The stored stream of one key, to damage it in place.
inline std::span<std::uint8_t> stored_stream(tools::BuiltAssetTable& table, std::string_view key) {
  for (const auto& entry : table.entries)
    if (entry.key == key)
      return std::span<std::uint8_t>(table.blob).subspan(entry.offset, entry.size);
  std::abort();
}

}  // namespace orvane::testing
