/*
 * Builds the embedded asset table in memory from key-sorted source files. It lays out the perfect
 * hash over the keys, compresses every file in parallel, then appends each stream to one blob in
 * slot order. Finally it records the scripts' hash texts.
 */
#include "asset_table_gen/asset_table_builder.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

namespace orvane::tools {

config::EmbeddedAssetTable BuiltAssetTable::view() const {
  config::EmbeddedAssetTable table;
  table.hash_key = hash_key;
  table.displacements = displacements;
  table.entries = entries;
  table.blob = blob;
  table.script_hashes = script_hashes;
  // The copied entries keep their key views, so the returned view is only usable while this table
  // is alive and unmoved.
  return table;  // the per-page map stays empty under the same hash key
}

namespace {

std::vector<Bytes> compress_all(const std::vector<SourceFile>& files,
                                const AssetTableOptions& options) {
  std::vector<Bytes> compressed(files.size());
  // Each thread takes the next unclaimed index from the shared counter, so every file is
  // compressed exactly once and every slot is written by exactly one thread; the result is
  // therefore the same for any number of jobs.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++)
      compressed[i] = brotli_compress(files[i].contents, options.quality);
  };
  // A jobs value of 0 still gives one worker, and more than 64 is capped.
  const unsigned jobs = std::clamp<unsigned>(options.jobs, 1, 64);
  std::vector<std::thread> threads;
  // The calling thread is one of the workers, so jobs 4 starts three extra threads.
  for (unsigned j = 1; j < jobs; ++j) threads.emplace_back(worker);
  worker();
  for (auto& thread : threads) thread.join();
  return compressed;
}

}  // namespace

Result<BuiltAssetTable> build_asset_table(const std::vector<SourceFile>& files,
                                          const AssetTableOptions& options) {
  std::vector<std::string> keys;
  keys.reserve(files.size());
  for (const SourceFile& file : files) keys.push_back(file.key);
  auto layout = build_perfect_hash(keys, options.first_hash_key);
  // A hash layout failure is passed on before any compression work starts.
  if (!layout) return layout.error();

  const std::vector<Bytes> compressed = compress_all(files, options);

  BuiltAssetTable table;
  table.hash_key = layout->hash_key;
  table.displacements = std::move(layout->displacements);
  table.keys.reserve(files.size());
  // layout->order lists source indexes in slot order, so entry i and keys[i] both describe the
  // file placed in slot i.
  for (std::size_t source_index : layout->order) {
    const Bytes& stream = compressed[source_index];
    table.keys.push_back(files[source_index].key);
    // The offset is the blob size before this stream is appended; streams of 10 and 7 bytes get
    // offsets 0 and 10.
    table.entries.push_back({{}, table.blob.size(), stream.size()});
    table.blob.insert(table.blob.end(), stream.begin(), stream.end());
  }
  // Views are taken only now that the key strings no longer move.
  for (std::size_t i = 0; i < table.entries.size(); ++i) table.entries[i].key = table.keys[i];

  // Files arrive sorted by key, which is what keeps the script hash texts in key order.
  for (const SourceFile& file : files)
    if (is_script_key(file.key)) table.script_hash_texts.push_back(script_hash_text(file.contents));
  for (const std::string& text : table.script_hash_texts)
    table.script_hashes.push_back({config::ScriptHashKind::script, text});
  return table;
}

}  // namespace orvane::tools
