// Search reads every file into storage kept from one file to the next and finds ASCII needles
// in ASCII text without a lowered copy: the answers must be the reference's whatever the sizes,
// the order in which files reuse the storage, and the case of text and needle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "vault/search/ascii_fold_find.hpp"
#include "vault/search/search.hpp"
#include "vault/search/search_reference.hpp"

namespace orvane::vault {
namespace {

namespace reference = testing::reference;

std::size_t folded_find(const std::string& text, const std::string& needle) {
  return reference::lowercase(text).find(needle);
}

TEST(AsciiFoldFinder, FindsWhatTheLoweredTextHolds) {
  struct Case {
    const char* text;
    const char* needle;
  };
  const Case cases[] = {
      {"Plan", "plan"},
      {"a PLAN here", "plan"},
      {"plaN", "plan"},
      {"pla", "plan"},
      {"", "x"},
      {"xyz", ""},
      {"aaab", "aab"},
      {"AaAaB", "aab"},
      {"abcabd", "abd"},
      {"@[`{", "`"},
      {"@", "`"},
      {"[", "{"},
      {"Z", "z"},
      {"the end: TAIL", "tail"},
      {"tail first", "tail"},
      {"x x x", "x x"},
      {"mississippi", "issip"},
      {"MISSISSIPPI", "ssippi"},
      {"no match at all", "zq"},
      {"needle\nin\nlines", "in\nl"},
  };
  for (const Case& c : cases) {
    const AsciiFoldFinder finder(c.needle);
    EXPECT_EQ(finder.find(c.text), folded_find(c.text, c.needle))
        << "\"" << c.text << "\" / \"" << c.needle << "\"";
  }
}

TEST(AsciiFoldFinder, AgreesWithTheLoweredTextOnRandomAscii) {
  std::mt19937 rng(7);
  const std::string alphabet = "abAB@[`{ \n";
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int i = pick(0, 40); i > 0; --i) text += alphabet[static_cast<std::size_t>(pick(0, 9))];
    std::string needle;
    for (int i = pick(1, 5); i > 0; --i) needle += alphabet[static_cast<std::size_t>(pick(0, 9))];
    needle = reference::lowercase(needle);
    const std::size_t expected = folded_find(text, needle);
    ASSERT_EQ(AsciiFoldFinder(needle).find(text), expected) << text << " / " << needle;
    found += expected != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(found, 2000);
}

// The scan stops at the first block holding a byte past ASCII: what it finds must be the first
// match of the text's ASCII start, and what it reports as that start must be exact, wherever
// the first such byte falls against the sixteen-byte blocks.
TEST(AsciiFoldFinder, ScanFindsTheFirstMatchOfTheAsciiStart) {
  std::mt19937 rng(11);
  const std::vector<std::string> pieces{"a", "b", "A", "B", "@", "`", " ", "\n", "\xC3\xA9"};
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  int found = 0;
  int stopped = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const bool with_non_ascii = pick(0, 1) == 1;
    for (int i = pick(0, 90); i > 0; --i) {
      const int last = with_non_ascii && pick(0, 30) == 0 ? 8 : 7;
      text += pieces[static_cast<std::size_t>(pick(0, last))];
    }
    std::string needle;
    for (int i = pick(1, 20); i > 0; --i) needle += pieces[static_cast<std::size_t>(pick(0, 4))];
    needle = reference::lowercase(needle);
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    const std::size_t expected = folded_find(text.substr(0, ascii), needle);
    const AsciiFoldFinder::Scan scan = AsciiFoldFinder(needle).scan(text);
    ASSERT_EQ(scan.found, expected) << text << " / " << needle;
    ASSERT_EQ(scan.ascii_bytes, expected == std::string::npos ? ascii : expected + needle.size())
        << text << " / " << needle;
    found += expected != std::string::npos ? 1 : 0;
    stopped += expected == std::string::npos && ascii < text.size() ? 1 : 0;
  }
  EXPECT_GT(found, 2000);
  EXPECT_GT(stopped, 1000);
}

using reference::describe;
using reference::set_mtime;

// Text of n bytes: words over lines, the same for every n up to its length.
std::string filler(std::size_t n, bool unicode) {
  const std::string word = unicode ? "Grüße Straße word " : "Some words on a line ";
  std::string text;
  while (text.size() < n) text += text.size() % 200 < word.size() ? "\n" : word;
  text.resize(n);
  // Never cut a character in two.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  return text;
}

TEST(SearchBuffers, AnswersAreTheReferenceAcrossSizesReuseAndCase) {
  testing::TempDir dir;
  const std::string vault = dir.at("v");
  WalkSettings walk;
  walk.user_files.home = dir.at("no-home");
  walk.user_files.xdg_config_home = dir.at("no-home/xdg");
  // Newest first in the listing, so each thread's storage holds a larger file's bytes when a
  // smaller one that begins the same way is read into it: a match among those left-over bytes
  // would be a false hit.
  struct File {
    const char* name;
    std::size_t size;
    bool unicode;
    const char* tail;  // written at the end
  };
  const File files[] = {
      {"big-first.md", 300000, false, " NeedleWord"},
      {"same-start.md", 200000, false, ""},
      {"two-mib.md", 2097152 - 11, false, " needleword"},
      {"past-limit.md", 2097153 - 11, false, " NEEDLEWORD"},
      {"page.md", 4096 - 11, false, " needleWORD"},
      {"page-and-one.md", 4097 - 11, false, " nEEDLEWORD"},
      {"one.md", 0, false, "N"},
      {"empty.md", 0, false, ""},
      {"unicode-big.md", 500000, true, " Straße NeedleWord"},
      {"unicode-small.md", 100000, true, ""},
      {"kelvin.md", 1000, false,
       " \xE2\x84\xAA"
       "elvin"},  // the Kelvin sign lowers to k
      {"after-all.md", 70000, false, ""},
  };
  std::time_t when = 100000;
  for (const File& file : files) {
    const std::string text = filler(file.size, file.unicode) + file.tail;
    set_mtime(dir.write("v/" + std::string(file.name), text), when--);
  }
  const std::vector<std::string> queries{"needleword", "NEEDLEWORD", "needle",  "kelvin",
                                         "some words", "grüsse",     "STRASSE", "straße",
                                         "n",          "zqxjvwk",    "line\n",  "word \nsome"};
  for (const std::string& query : queries) {
    const auto expected = reference::search(vault, query, walk);
    ASSERT_TRUE(expected) << expected.message();
    for (const unsigned threads : {1u, 3u}) {
      for (const bool early : {false, true}) {
        SearchSettings settings;
        settings.walk = walk;
        settings.walk.threads = threads == 1 ? 1 : 0;
        settings.read_while_walking = early;
        settings.threads = threads;
        const auto ours = search_vault(vault, query, settings);
        ASSERT_TRUE(ours) << ours.message();
        EXPECT_EQ(describe(*ours), describe(*expected))
            << "query \"" << query << "\", " << threads << " threads, early " << early;
      }
    }
  }
  // The table must hold hits and misses, and the file past the limit is never one.
  const auto hits = search_vault(vault, "needleword", SearchSettings{.walk = walk});
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->size(), 5u) << describe(*hits);
  for (const auto& hit : *hits) EXPECT_NE(hit.path, "past-limit.md");
}

}  // namespace
}  // namespace orvane::vault
