// The build-time generator of the embedded asset table, and the table it built into this
// program checked against the folder it came from with the brotli command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "asset_table_gen/asset_folder.hpp"
#include "asset_table_gen/perfect_hash_builder.hpp"
#include "config/embedded_assets.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Holds the exit code and the combined output of one shell command.
struct Outcome {
  int status;
  std::string out;
};

Outcome run_shell(const std::string& command) {
  // Stderr is merged into the pipe so that the generator's failure messages reach the assertions.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe))
    out.append(buffer.data(), got);
  const int status = pclose(pipe);
  return {WEXITSTATUS(status), out};
}

std::string quote(const std::string& text) {
  // Wraps text in single quotes for the shell and writes each quote inside as close, escaped
  // quote, reopen; for example, it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Outcome run_generator(const std::string& input, const std::string& out_dir,
                      const std::string& extra = "") {
  // extra is appended unquoted so that callers can pass whole options such as --jobs 4.
  return run_shell(std::string(ORVANE_ASSET_TABLE_GEN_PATH) + " --input " + quote(input) +
                   " --source " + quote(out_dir + "/table.cpp") + " --blob " +
                   quote(out_dir + "/table.bin") + " " + extra);
}

// Every regular file below the folder, by key, read whole.
std::map<std::string, std::string> folder_files(const std::string& folder) {
  std::map<std::string, std::string> files;
  // Keys are "/" plus the path relative to the folder with forward slashes, so a/b.js becomes
  // /a/b.js; folders and special entries are left out.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files["/" + entry.path().lexically_relative(folder).generic_string()] =
          testing::read_file(entry.path().string());
  return files;
}

TEST(AssetTableGen, TheCompiledInTableDecodesWithBrotliToTheFolderByteForByte) {
  // Each stored stream is written to a scratch file and decoded by the brotli command line, and it
  // must equal its source file exactly. The counts must match, and every table key must be found
  // in the folder.
  const auto expected = folder_files(ORVANE_EMBEDDED_WEB_DIR);
  const auto& table = config::embedded_asset_table();
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(table.entries.size(), expected.size());
  ASSERT_TRUE(expected.count("/index.html"));

  testing::TempDir scratch;
  std::size_t scripts = 0;
  for (const auto& [key, stored] : config::asset_iter(table)) {
    auto original = expected.find(std::string(key));
    ASSERT_NE(original, expected.end()) << key;
    const std::string compressed =
        scratch.write("stream.br", std::string(stored.begin(), stored.end()));
    const Outcome decoded = run_shell("brotli -d -c " + quote(compressed));
    ASSERT_EQ(decoded.status, 0) << key << ": " << decoded.out;
    // Comparing with == inside EXPECT_TRUE keeps whole file contents out of a failure message.
    EXPECT_TRUE(decoded.out == original->second) << key;
    // The table keeps one hash per .js or .mjs file, so its count of hashes must equal the count
    // of scripts seen here.
    if (key.ends_with(".js") || key.ends_with(".mjs")) ++scripts;
  }
  EXPECT_EQ(table.script_hashes.size(), scripts);
}

TEST(AssetTableGen, TwoRunsWriteIdenticalBytes) {
  testing::TempDir web;
  web.write("index.html", "<!DOCTYPE html><p>shell</p>");
  web.write("app/capture.html", "<!DOCTYPE html><p>capture</p>");
  web.write("_next/static/chunks/a.js", std::string(5000, 'x') + "console.log(1)");
  web.write("pdfjs/LICENSE", "licence");
  web.write("pdfjs/wasm/o.wasm", std::string("\0asm\1\0\0\0", 8));
  web.write("name with \"quotes\" and \\ and ?\?=.txt", "odd name");
  web.write("caf\xC3\xA9.txt", "accented name");
  // Forty small scripts give the parallel run enough files to spread across its jobs.
  for (int i = 0; i < 40; ++i) web.write("chunks/" + std::to_string(i) + ".js", std::to_string(i));

  testing::TempDir first;
  testing::TempDir second;
  // One job is compared against four: the output must not depend on how the work was split.
  const Outcome one = run_generator(web.path(), first.path(), "--jobs 1");
  const Outcome two = run_generator(web.path(), second.path(), "--jobs 4");
  ASSERT_EQ(one.status, 0) << one.out;
  ASSERT_EQ(two.status, 0) << two.out;
  EXPECT_TRUE(first.read("table.cpp") == second.read("table.cpp"));
  EXPECT_TRUE(first.read("table.bin") == second.read("table.bin"));
  EXPECT_NE(first.read("table.cpp").find(R"("/name with \"quotes\" and \\ and \?\?=.txt")"),
            std::string::npos);
  // The non-ASCII bytes appear as octal escapes.
  EXPECT_NE(first.read("table.cpp").find(R"("/caf\303\251.txt")"), std::string::npos);

  // Running again over an unchanged output leaves it alone.
  struct stat before {};
  ASSERT_EQ(stat(first.at("table.cpp").c_str(), &before), 0);
  ASSERT_EQ(run_generator(web.path(), first.path()).status, 0);
  struct stat after {};
  ASSERT_EQ(stat(first.at("table.cpp").c_str(), &after), 0);
  // An unchanged inode shows the generator did not replace a file whose new contents would be
  // identical.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(AssetTableGen, TheGeneratedSourceCompilesToTheKeysAndStreamsItWasMadeFrom) {
  testing::TempDir web;
  // This name mixes a quote, a backslash, a trigraph sequence, a tab and non-ASCII bytes, and it
  // must survive being compiled into the table.
  const std::string odd_name = "q\"uote \\ back ?\?= tri\t tab caf\xC3\xA9 7";
  web.write("index.html", "<p>shell</p>");
  web.write(odd_name, "odd");
  web.write("a/b.js", "let b");
  testing::TempDir out;
  ASSERT_EQ(run_generator(web.path(), out.path()).status, 0);
  // A program built from the generated source alone prints each key, its stored size and
  // its stream, which this test decodes with the brotli command line.
  out.write("main.cpp", R"(#include <cstdio>
#include "config/embedded_assets.hpp"
int main() {
  const auto& table = orvane::config::embedded_asset_table();
  for (const auto& entry : table.entries) {
    std::fwrite(entry.key.data(), 1, entry.key.size(), stdout);
    std::printf("\n%zu\n", static_cast<std::size_t>(entry.size));
    std::fwrite(table.blob.data() + entry.offset, 1, entry.size, stdout);
    std::printf("\n");
  }
  std::printf("scripts %zu\n", table.script_hashes.size());
})");
  // The generated source is compiled with warnings as errors against the project's headers, and
  // -Wa,-I adds the output folder, where table.bin was written, to the assembler's include path.
  const Outcome built = run_shell("c++ -std=c++20 -Wall -Wextra -Werror -I " +
                                  quote(std::string(ORVANE_SOURCE_DIR) + "/src") + " -Wa,-I" +
                                  quote(out.path()) + " " + quote(out.at("table.cpp")) + " " +
                                  quote(out.at("main.cpp")) + " -o " + quote(out.at("list")));
  ASSERT_EQ(built.status, 0) << built.out;
  const Outcome listed = run_shell(quote(out.at("list")));
  ASSERT_EQ(listed.status, 0);

  std::map<std::string, std::string> decoded;
  std::size_t at = 0;
  const std::string& text = listed.out;
  // Each record in the listing is a key, a newline, a size, a newline, that many stream bytes and
  // a newline, repeated until the scripts line. The size is parsed rather than searched for,
  // because a stream may itself contain newlines.
  while (at < text.size() && text.compare(at, 8, "scripts ") != 0) {
    const std::size_t key_end = text.find('\n', at);
    const std::string key = text.substr(at, key_end - at);
    const std::size_t size_end = text.find('\n', key_end + 1);
    const std::size_t size = std::stoul(text.substr(key_end + 1, size_end - key_end - 1));
    const std::string stream = text.substr(size_end + 1, size);
    // This skips the stream and its trailing newline; for example, with the size line ending at 14
    // and a size of 20, the next record starts at 14 + 1 + 20 + 1 = 36.
    at = size_end + 1 + size + 1;
    const std::string file = out.write("stream.br", stream);
    decoded[key] = run_shell("brotli -d -c " + quote(file)).out;
  }
  EXPECT_EQ(decoded,
            (std::map<std::string, std::string>{
                {"/index.html", "<p>shell</p>"}, {"/" + odd_name, "odd"}, {"/a/b.js", "let b"}}));
  // Only a/b.js ends in .js, so exactly one script hash is expected.
  EXPECT_EQ(text.substr(at), "scripts 1\n");
}

TEST(AssetTableGen, RefusesAMissingFolderAndSpecialFilesAndBadArguments) {
  testing::TempDir out;
  const Outcome missing = run_generator(out.at("nothing"), out.path());
  // The generator exits 1 when it cannot read its input folder or finds a special file, and exits
  // 2 for bad arguments, such as missing output options or a quality it rejects.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("cannot read the web export folder"), std::string::npos)
      << missing.out;

  testing::TempDir web;
  web.write("index.html", "x");
  ASSERT_EQ(mkfifo(web.at("pipe").c_str(), 0600), 0);
  const Outcome fifo = run_generator(web.path(), out.path());
  EXPECT_EQ(fifo.status, 1);
  EXPECT_NE(fifo.out.find("not a regular file in the web export: /pipe"), std::string::npos)
      << fifo.out;
  // A refused run writes no table.
  EXPECT_FALSE(out.exists("table.cpp"));

  EXPECT_EQ(run_shell(std::string(ORVANE_ASSET_TABLE_GEN_PATH) + " --input x").status, 2);
  EXPECT_EQ(run_generator(web.path(), out.path(), "--quality 12").status, 2);
}

TEST(AssetTableGen, FolderKeysAreSortedPathsWithForwardSlashes) {
  testing::TempDir web;
  web.write("b/z.txt", "1");
  web.write("a.txt", "2");
  web.write("b/a.txt", "3");
  web.write("empty.txt", "");
  // An empty folder yields no key, while an empty file does.
  ASSERT_EQ(mkdir(web.at("empty-folder").c_str(), 0755), 0);
  auto files = tools::read_asset_folder(web.path());
  ASSERT_TRUE(files) << files.message();
  std::vector<std::string> keys;
  for (const auto& file : *files) keys.push_back(file.key);
  // Keys sort as plain strings, so /a.txt comes first and /empty.txt comes after both /b/ keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"/a.txt", "/b/a.txt", "/b/z.txt", "/empty.txt"}));
  // Entry 1 is /b/a.txt, whose contents are the single byte '3'.
  EXPECT_EQ((*files)[1].contents, Bytes{'3'});
}

TEST(AssetTableGen, PerfectHashPlacesEveryKeyOnItsOwnEntry) {
  // Each count builds distinct keys, and the displacement table must have the size that the
  // runtime lookup computes for that count.
  for (std::size_t count : {1u, 2u, 5u, 6u, 97u, 702u, 2000u}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i)
      keys.push_back("/k/" + std::to_string(i * 7919) + ".js");
    auto layout = tools::build_perfect_hash(keys);
    ASSERT_TRUE(layout) << count;
    EXPECT_EQ(layout->displacements.size(), config::displacement_count_for(count));
    ASSERT_EQ(layout->order.size(), count);
    // order[entry] names the key placed on each entry. Looking that key up with the built hash key
    // and displacements must land on the same entry, and over all entries this means no two keys
    // share one.
    for (std::size_t entry = 0; entry < count; ++entry) {
      const std::string& key = keys[layout->order[entry]];
      EXPECT_EQ(config::perfect_hash_slot(key, layout->hash_key, layout->displacements, count),
                entry)
          << key;
    }
  }
}

TEST(AssetTableGen, PerfectHashRefusesDuplicatesAndMapsNothingToNothing) {
  auto duplicate = tools::build_perfect_hash({"/a", "/b", "/a"});
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.message(), "duplicate asset key: /a");
  // An empty key list still builds, with no displacements.
  auto empty = tools::build_perfect_hash({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->displacements.empty());
}

}  // namespace
}  // namespace orvane
