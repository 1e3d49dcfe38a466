// The fast search against the plain reference of its rules (search_reference.hpp): on random
// texts, one file at a time, and on random vaults, the whole search in each of its ways.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "vault/search/case_variant_filter.hpp"
#include "vault/search/search.hpp"
#include "vault/search/search_reference.hpp"
#include "vault/search/search_text.hpp"

namespace orvane::vault {
namespace {

namespace reference = testing::reference;

// Pieces that stress the rules: line ends, headings, front matter, quotes, Unicode white
// space, characters whose lower-case form is longer or shorter, the sigma, combining marks.
const char* const kPieces[] = {
    "plan",
    "Plan",
    "PLAN",
    "idea",
    "x",
    "ab",
    " ",
    " ",
    "  ",
    "\n",
    "\n",
    "\r\n",
    "\r",
    "\t",
    "#",
    "## ",
    "# ",
    "---",
    "---\n",
    "title:",
    "title: ",
    "\"",
    "'",
    "\xC2\xA0",
    "\xE3\x80\x80",
    "\xC4\xB0",  // İ
    "\xC4\xB1",  // ı
    "\xCE\xA3",
    "\xCF\x83",
    "\xCF\x82",
    "\xCE\x9F",
    "\xCE\xBF",  // Σ σ ς Ο ο
    "\xE1\xBA\x9E",
    "\xC3\x9F",      // ẞ ß
    "\xE2\x84\xAA",  // Kelvin sign
    "\xE2\x84\xAB",  // Angstrom sign
    "\xC7\x85",      // Dž
    "\xC3\xA9",
    "\xC3\x89",
    "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80",
    "\xEF\xAC\x80",  // é É € 😀 ﬀ
    "\xCC\x87",      // combining dot
    "\xD0\x96",
    "\xD0\xB6",
    "\xE2\x80\xA6",
    ".",
};
constexpr std::size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

const char* const kNames[] = {"plan.md", "Idea.txt", "\xC4\xB0x.md", "a.b.md", "note", "x."};

class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : rng_(seed) {}

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string text() {
    std::string text;
    if (pick(0, 3) == 0) text += "---\n";
    const int pieces = pick(0, 3) == 0 ? pick(200, 600) : pick(0, 60);
    for (int i = 0; i < pieces; ++i) text += kPieces[pick(0, static_cast<int>(kPieceCount) - 1)];
    if (pick(0, 40) == 0)
      text.insert(static_cast<std::size_t>(pick(0, static_cast<int>(text.size()))), "\xFF");
    return text;
  }

  std::string name() { return kNames[pick(0, static_cast<int>(std::size(kNames)) - 1)]; }

  // Mostly a piece of the text itself with its ASCII letters' case changed, so hits are
  // common; sometimes fresh pieces, so misses are too.
  std::string query(const std::string& text) {
    std::string needle;
    if (!text.empty() && pick(0, 3) != 0) {
      std::size_t start = static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
      std::size_t length = static_cast<std::size_t>(pick(1, 12));
      while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      std::size_t end = std::min(text.size(), start + length);
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      needle = text.substr(start, end - start);
      for (char& c : needle) {
        if (c >= 'a' && c <= 'z' && pick(0, 1) == 0)
          c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z' && pick(0, 1) == 0)
          c = static_cast<char>(c + 32);
      }
    } else {
      const int pieces = pick(1, 3);
      for (int i = 0; i < pieces; ++i)
        needle += kPieces[pick(0, static_cast<int>(kPieceCount) - 1)];
    }
    if (pick(0, 4) == 0) needle = " " + needle + "\xC2\xA0";
    return needle;
  }

 private:
  std::mt19937 rng_;
};

TEST(SearchProperty, MatcherAgreesWithTheReferenceOnRandomTexts) {
  const auto budget = std::chrono::seconds(2);
  const auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  int hits = 0;
  int title_hits = 0;
  for (std::uint32_t seed = 1; rounds < 200000; ++seed, ++rounds) {
    if (rounds >= 5000 && std::chrono::steady_clock::now() - start > budget) break;
    RandomText random(seed);
    const std::string name = random.name();
    const std::string text = random.text();
    const std::string query = random.query(text);
    const std::string needle = search_needle(query);
    ASSERT_EQ(needle, reference::needle(query)) << "seed " << seed;
    if (is_valid_utf8(text)) {
      ASSERT_EQ(derive_title(name, text), reference::title(name, text)) << "seed " << seed;
    }
    if (needle.empty()) continue;
    TextMatcher matcher(needle);
    const auto ours = matcher.match(name, text);
    const auto expected = reference::match(name, text, needle);
    ASSERT_EQ(ours.has_value(), expected.has_value()) << "seed " << seed;
    if (!ours) continue;
    ++hits;
    if (ours->snippet.empty()) ++title_hits;
    ASSERT_EQ(ours->title, expected->title) << "seed " << seed;
    ASSERT_EQ(ours->snippet, expected->snippet) << "seed " << seed;
  }
  std::printf("%d random texts, %d hits, %d of them by title\n", rounds, hits, title_hits);
  // The generator must give both kinds of hit and misses.
  EXPECT_GT(hits, rounds / 5);
  EXPECT_GT(title_hits, rounds / 100);
  EXPECT_LT(hits, rounds);
}

// The prefilter alone, on texts that hold the needle often: it may pass a text that does not
// hold it, but never rule out one that does, and it must rule out some.
TEST(SearchProperty, PrefilterNeverRulesOutWhatTheReferenceFinds) {
  int held = 0;
  int ruled_out = 0;
  for (std::uint32_t seed = 1; seed <= 20000; ++seed) {
    RandomText random(seed);
    const std::string text = random.text();
    if (!is_valid_utf8(text)) continue;
    const std::string needle = reference::needle(random.query(text));
    if (needle.empty()) continue;
    const CaseVariantFilter filter(needle);
    const bool holds = reference::lowercase(text).find(needle) != std::string::npos;
    if (holds) {
      ++held;
      ASSERT_TRUE(filter.may_match(text)) << "seed " << seed;
    } else if (!filter.may_match(text)) {
      ++ruled_out;
    }
  }
  std::printf("%d texts hold the needle, %d others ruled out\n", held, ruled_out);
  EXPECT_GT(held, 5000);
  EXPECT_GT(ruled_out, 1000);
}

using reference::describe;
using reference::set_mtime;

TEST(SearchProperty, EveryWayOfSearchingGivesTheReferenceAnswer) {
  const auto budget = std::chrono::seconds(3);
  const auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  std::size_t answered = 0;
  int capped = 0;  // answers cut at 50 hits
  for (std::uint32_t seed = 1; rounds < 200; ++seed, ++rounds) {
    if (rounds >= 10 && std::chrono::steady_clock::now() - start > budget) break;
    RandomText random(seed);
    testing::TempDir dir;
    const std::string vault = dir.at("v");
    WalkSettings walk;
    walk.user_files.home = dir.at("no-home");
    walk.user_files.xdg_config_home = dir.at("no-home/xdg");
    dir.write("v/.ignore", "skip*\n");
    // Many files share a time, so ties in the listing order matter too.
    const int files = random.pick(20, 160);
    std::vector<std::string> texts;
    for (int i = 0; i < files; ++i) {
      const char* folders[] = {"", "a/", "a/b/", "c/", "skipped/"};
      std::string path =
          std::string(folders[random.pick(0, 4)]) + std::to_string(i) + "-" + random.name();
      // A common word in many files, so the stop at 50 hits is reached in some rounds.
      std::string text = random.text() + (random.pick(0, 1) == 0 ? " common" : "");
      set_mtime(dir.write("v/" + path, text), 1000 + random.pick(0, 30));
      texts.push_back(std::move(text));
    }
    std::vector<std::string> queries{"common", "plan", random.query(texts[0]),
                                     random.query(texts[static_cast<std::size_t>(files - 1)])};
    for (const auto& query : queries) {
      const auto expected = reference::search(vault, query, walk);
      ASSERT_TRUE(expected) << expected.message();
      answered += expected->size();
      capped += expected->size() == kMaxSearchHits ? 1 : 0;
      struct Way {
        const char* name;
        bool early;
        unsigned threads;
      };
      for (const Way way :
           {Way{"reading while walking", true, 0}, Way{"in order, 1 thread", false, 1},
            Way{"in order, 3 threads", false, 3}}) {
        SearchSettings settings;
        settings.walk = walk;
        settings.walk.threads = way.threads == 1 ? 1 : 0;
        settings.read_while_walking = way.early;
        settings.threads = way.threads;
        const auto ours = search_vault(vault, query, settings);
        ASSERT_TRUE(ours) << ours.message();
        ASSERT_EQ(describe(*ours), describe(*expected))
            << "seed " << seed << ", query \"" << query << "\", " << way.name;
      }
    }
  }
  EXPECT_GE(rounds, 10);
  EXPECT_GT(answered, static_cast<std::size_t>(rounds) * 20);
  EXPECT_GT(capped, rounds / 4);
  std::printf("%d random vaults, %zu hits in all, %d answers cut at 50\n", rounds, answered,
              capped);
}

}  // namespace
}  // namespace orvane::vault
