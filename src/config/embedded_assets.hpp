// The web front end compiled into the executable: every file of its static export, brotli
// compressed, under a perfect-hash index keyed by the file's path ("/index.html").
//
// Design note: the table is plain constant data (spans into arrays and one blob of compressed
// streams) so the generated source needs no code of its own, and a test can lay the same view
// over a table it built in memory. One hash and one key comparison decide every lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "config/asset_hash.hpp"
#include "platform/app/ipc/call.hpp"

namespace orvane::config {

// data is one complete brotli stream of the whole file, stored at blob[offset, offset + size).
struct AssetEntry {
  std::string_view key;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

enum class ScriptHashKind { script };

// "'sha256-" + base64 of the SHA-256 of the uncompressed script + "'": 53 characters.
struct ScriptHash {
  ScriptHashKind kind = ScriptHashKind::script;
  std::string_view value;
};

// The entry of the per-page map: one HTML page's own script hashes.
struct PageScriptHashes {
  std::string_view key;
  std::span<const ScriptHash> hashes;
};

struct EmbeddedAssetTable {
  std::uint64_t hash_key = 0;
  std::span<const AssetDisplacement> displacements;
  std::span<const AssetEntry> entries;  // in the order the perfect hash gives them
  std::span<const std::uint8_t> blob;
  std::span<const ScriptHash> script_hashes;
  // The per-page map, under the same hash key.
  std::span<const AssetDisplacement> page_displacements;
  std::span<const PageScriptHashes> page_entries;
};

// The position the perfect hash gives the key among entry_count entries, or nothing when the
// map is empty. The caller still compares the key found there.
std::optional<std::size_t> perfect_hash_slot(std::string_view key, std::uint64_t hash_key,
                                             std::span<const AssetDisplacement> displacements,
                                             std::size_t entry_count);

// The entry stored under exactly this key, or nullptr.
const AssetEntry* asset_find(const EmbeddedAssetTable& table, std::string_view key);

// The compressed bytes of an entry; empty when the entry points outside the blob.
std::span<const std::uint8_t> asset_stored_bytes(const EmbeddedAssetTable& table,
                                                 const AssetEntry& entry);

// One whole brotli stream decoded, or nothing when it is damaged, truncated or followed by
// stray bytes.
std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> stream);

// The uncompressed file with exactly this key; a stream that does not decode counts as absent.
// Nothing is cached: each call decodes again.
std::optional<Bytes> asset_get(const EmbeddedAssetTable& table, std::string_view key);

// Every entry as its key and its stored (compressed) bytes, in table order.
std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> asset_iter(
    const EmbeddedAssetTable& table);

// The global script hashes followed by the page's own ones from the per-page map.
std::vector<ScriptHash> asset_script_hashes(const EmbeddedAssetTable& table,
                                            std::string_view page_key);

// The table built from the front end's export folder at build time.
const EmbeddedAssetTable& embedded_asset_table();

}  // namespace orvane::config
