/*
 * Looks up Brotli-compressed files in an embedded table. A key is hashed through the displacement
 * array to a slot, that slot's stored key must equal the requested one, and the entry's offset and
 * size select its bytes in the shared blob, which brotli_decompress expands. Per-page script
 * hashes use the same hashing over a second entry array.
 */
#include "config/embedded_assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace orvane::config {

// Selects a displacement by hashes.g modulo the displacement count and lets asset_index place the
// key; an empty table returns no slot instead of taking a modulo by zero.
std::optional<std::size_t> perfect_hash_slot(std::string_view key, std::uint64_t hash_key,
                                             std::span<const AssetDisplacement> displacements,
                                             std::size_t entry_count) {
  if (displacements.empty() || entry_count == 0) return std::nullopt;
  const AssetHashes hashes = asset_hash(key, hash_key);
  const AssetDisplacement displacement = displacements[hashes.g % displacements.size()];
  return asset_index(hashes, displacement, entry_count);
}

const AssetEntry* asset_find(const EmbeddedAssetTable& table, std::string_view key) {
  auto slot = perfect_hash_slot(key, table.hash_key, table.displacements, table.entries.size());
  if (!slot) return nullptr;
  const AssetEntry& entry = table.entries[*slot];
  // A slot can come back for a key that was never stored, so only an exact key match counts as
  // found.
  return entry.key == key ? &entry : nullptr;
}

std::span<const std::uint8_t> asset_stored_bytes(const EmbeddedAssetTable& table,
                                                 const AssetEntry& entry) {
  // Written as a subtraction so that offset + size cannot overflow; an entry outside the blob
  // yields an empty span.
  if (entry.offset > table.blob.size() || entry.size > table.blob.size() - entry.offset) return {};
  return table.blob.subspan(entry.offset, entry.size);
}

std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) std::abort();  // out of memory ends the process

  Bytes out;
  out.reserve(stream.size());
  std::array<std::uint8_t, 4096> buffer{};
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  for (;;) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Output is appended before the result is examined, because the call that reports success can
    // also leave its last bytes in the buffer.
    out.insert(out.end(), buffer.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not what was stored.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the whole stream was given: truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
    // Reached only for a result value other than the four handled above.
    return std::nullopt;
  }
}

std::optional<Bytes> asset_get(const EmbeddedAssetTable& table, std::string_view key) {
  const AssetEntry* entry = asset_find(table, key);
  if (entry == nullptr) return std::nullopt;
  const auto stored = asset_stored_bytes(table, *entry);
  if (stored.empty()) return std::nullopt;  // even an empty file compresses to a byte or more
  return brotli_decompress(stored);
}

// Yields each entry's stored bytes, still compressed, in entry order.
std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> asset_iter(
    const EmbeddedAssetTable& table) {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> all;
  all.reserve(table.entries.size());
  for (const AssetEntry& entry : table.entries)
    all.emplace_back(entry.key, asset_stored_bytes(table, entry));
  return all;
}

// The table-wide hashes come first, followed by the page's own hashes when its key is found in the
// page table.
std::vector<ScriptHash> asset_script_hashes(const EmbeddedAssetTable& table,
                                            std::string_view page_key) {
  std::vector<ScriptHash> hashes(table.script_hashes.begin(), table.script_hashes.end());
  auto slot = perfect_hash_slot(page_key, table.hash_key, table.page_displacements,
                                table.page_entries.size());
  if (slot && table.page_entries[*slot].key == page_key) {
    const auto& own = table.page_entries[*slot].hashes;
    hashes.insert(hashes.end(), own.begin(), own.end());
  }
  return hashes;
}

}  // namespace orvane::config
