// Lookups in a table built by the generator's builder.
#include "config/embedded_assets.hpp"

#include <gtest/gtest.h>

#include "config/asset_table_fixture.hpp"

namespace orvane::config {
namespace {

using testing::build_table;
using testing::text_of_bytes;

// 702 keys shaped like the export's: pages, payloads, chunks and viewer files.
std::vector<std::pair<std::string, std::string>> export_like_files() {
  std::vector<std::pair<std::string, std::string>> files = {{"/index.html", "<!DOCTYPE html>"},
                                                            {"/app/capture.html", "capture"}};
  // After the two shell pages, the loop adds 700 keys to reach 702, cycling through four key
  // shapes by i % 4.
  for (int i = 0; files.size() < 702; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        files.push_back({"/_next/static/chunks/" + n + "-a1b2c3.js", "chunk " + n});
        break;
      case 1:
        files.push_back({"/pdfjs/cmaps/UniJIS-" + n + ".bcmap", "map " + n});
        break;
      case 2:
        files.push_back({"/app/page" + n + ".txt", "payload " + n});
        break;
      default:
        files.push_back({"/app/page" + n + ".html", "<p>" + n});
        break;
    }
  }
  return files;
}

TEST(EmbeddedAssets, EveryStoredKeyFindsItsOwnEntryAndNearMissesFindNothing) {
  const auto files = export_like_files();
  const auto built = build_table(files);
  const EmbeddedAssetTable table = built.view();
  ASSERT_EQ(table.entries.size(), 702u);
  // 702 entries at one displacement pair per five entries round up to 141 pairs.
  EXPECT_EQ(table.displacements.size(), 141u);
  for (const auto& [key, contents] : files) {
    const AssetEntry* entry = asset_find(table, key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(entry->key, key);
    auto got = asset_get(table, key);
    ASSERT_TRUE(got) << key;
    EXPECT_EQ(text_of_bytes(*got), contents);

    // Every near miss must find nothing: the last byte with its low bit flipped, one extra byte,
    // and one byte fewer. So a lookup compares the stored key and does not rely on the hash slot
    // alone.
    std::string changed = key;
    changed.back() = static_cast<char>(changed.back() ^ 1);
    EXPECT_EQ(asset_find(table, changed), nullptr) << changed;
    EXPECT_EQ(asset_find(table, key + "x"), nullptr);
    EXPECT_EQ(asset_find(table, key.substr(0, key.size() - 1)), nullptr);
  }
}

TEST(EmbeddedAssets, AnEmptyTableHasNoDisplacementsAndFindsNothing) {
  const auto built = build_table({});
  const EmbeddedAssetTable table = built.view();
  EXPECT_TRUE(table.displacements.empty());
  EXPECT_FALSE(asset_get(table, "/index.html"));
  // With zero entries the slot function must return no slot at all.
  EXPECT_FALSE(perfect_hash_slot("/index.html", table.hash_key, table.displacements, 0));
}

// An empty file is stored and found, and decodes to zero bytes, which keeps it apart from a
// missing key.
TEST(EmbeddedAssets, AnEmptyFileDecodesToNothingButIsPresent) {
  const auto built = build_table({{"/empty.txt", ""}, {"/index.html", "shell"}});
  auto got = asset_get(built.view(), "/empty.txt");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

// Every damage makes asset_get report the key as absent while asset_find still returns the same
// entry. Finding a key therefore does not depend on its stream decoding.
TEST(EmbeddedAssets, AStreamThatDoesNotDecodeCountsAsAbsent) {
  struct Damage {
    const char* name;
    void (*apply)(AssetEntry& entry, Bytes& blob);
  };
  const Damage damages[] = {
      {"garbled",
       [](AssetEntry& e, Bytes& blob) {
         for (std::uint64_t i = 0; i < e.size; ++i) blob[e.offset + i] = 0xFF;
       }},
      {"truncated", [](AssetEntry& e, Bytes&) { e.size -= 2; }},
      {"followed by stray bytes", [](AssetEntry& e, Bytes&) { e.size += 1; }},
      {"outside the blob", [](AssetEntry& e, Bytes& blob) { e.offset = blob.size(); }},
  };
  const std::string big(20000, 'a');
  for (const Damage& damage : damages) {
    // Each damage gets a fresh table, because each one changes the entries or the blob in place.
    auto built = build_table({{"/a.txt", big}, {"/b.txt", big + "b"}, {"/index.html", "shell"}});
    // The stream at the start of the blob has another one after it.
    AssetEntry* first = nullptr;
    // The entry at offset 0 is followed by another stream, so growing its size by one takes in a
    // byte that belongs to the next stream.
    for (auto& entry : built.entries)
      if (entry.offset == 0) first = &entry;
    ASSERT_NE(first, nullptr);
    const std::string key(first->key);
    ASSERT_TRUE(asset_get(built.view(), key));
    damage.apply(*first, built.blob);
    EXPECT_FALSE(asset_get(built.view(), key)) << damage.name;
    EXPECT_EQ(asset_find(built.view(), key), first) << damage.name;
  }
}

// asset_iter yields the stored, still compressed streams. Decompressing each one must give exactly
// what asset_get returns for its key.
TEST(EmbeddedAssets, IterationGivesEveryKeyWithItsStoredStream) {
  const auto built = build_table({{"/index.html", "shell"}, {"/a.js", "let a"}, {"/b.css", "b{}"}});
  const auto table = built.view();
  const auto all = asset_iter(table);
  ASSERT_EQ(all.size(), 3u);
  for (const auto& [key, stored] : all) {
    auto decoded = brotli_decompress(stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, *asset_get(table, key));
  }
}

// Only the .js and .mjs files are hashed; the page and the stylesheet add no entries. Each value
// is 53 characters: the 8 of "'sha256-", 44 base64 characters for the 32 digest bytes, and the
// closing quote.
TEST(EmbeddedAssets, ScriptHashesCoverTheScriptsAndThePagesAddNothing) {
  // The digests of "" and "abc" are the standard SHA-256 test values.
  const auto built = build_table(
      {{"/index.html", "<p>"}, {"/a.js", ""}, {"/pdfjs/w.mjs", "abc"}, {"/s.css", "x"}});
  const auto hashes = asset_script_hashes(built.view(), "/index.html");
  std::vector<std::string> values;
  for (const ScriptHash& hash : hashes) {
    EXPECT_EQ(hash.kind, ScriptHashKind::script);
    EXPECT_EQ(hash.value.size(), 53u);
    values.emplace_back(hash.value);
  }
  EXPECT_EQ(values,
            (std::vector<std::string>{"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='",
                                      "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"}));
}

}  // namespace
}  // namespace orvane::config
