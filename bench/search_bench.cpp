// search_bench [VAULT] [--runs N]
//
// Times search_vault against `rg -i -F -l --max-filesize 2M NEEDLE VAULT` on the same vault, in
// one run with the runs interleaved, for two needles: one found nowhere (every file is read)
// and a common word (the search stops at 50 hits; rg still reads every file). Without VAULT,
// or when it does not exist yet, the vault is generated first with bench/gen_vault.py (100,000
// notes in about 2,000 folders inside a git repository), as the listing benchmark does. A third
// needle, not ASCII and found nowhere, is searched in a second vault beside the first (VAULT
// with "-unicode" appended, generated with --words unicode), whose notes are not ASCII either.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "vault/search/search.hpp"

namespace {

using orvane::bench::Clock;
using orvane::bench::ms_since;
using orvane::bench::Series;
using orvane::bench::Spawned;

constexpr const char* kDefaultVault = "/tmp/orvane-bench-vault";
constexpr int kDefaultRuns = 9;
// Not one of the generator's words, nor part of any name it makes.
constexpr const char* kMissingNeedle = "zqxjvwk";
constexpr const char* kCommonNeedle = "garden";
// Not one of the Unicode vault's words, nor part of any: every non-ASCII file is read.
constexpr const char* kUnicodeMissingNeedle = "\xD0\x96\xD1\x89\xD1\x8E\xD1\x8D\xD1\x84";  // Жщюэф

struct Needle {
  const char* text;
  std::string vault;
  std::vector<std::string> rg_cmd;
  std::vector<std::string> rg_serial_cmd;
  std::size_t hits = 0;
  std::size_t rg_files = 0;
  Series ours;
  Series ours_serial;
  Series rg;
  Series rg_serial;
};

bool time_search(const Needle& needle, const orvane::vault::SearchSettings& settings,
                 Series* series, std::size_t* hits) {
  const auto start = Clock::now();
  auto found = orvane::vault::search_vault(needle.vault, needle.text, settings);
  if (!found) {
    std::fprintf(stderr, "search_vault failed: %s\n", found.message().c_str());
    return false;
  }
  const std::string json = boost::json::serialize(orvane::vault::to_json(*found));
  if (series != nullptr) series->times.push_back(ms_since(start));
  if (hits != nullptr) *hits = found->size();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args =
      orvane::bench::parse_bench_args(argc, argv, "search_bench", kDefaultVault, kDefaultRuns);
  if (!args) return 2;
  const std::string vault = args->vault;
  const int runs = args->runs;
  if (!orvane::bench::ensure_bench_vault(vault, ORVANE_SOURCE_DIR)) return 1;
  const std::string unicode_vault = vault + "-unicode";
  if (!orvane::bench::ensure_bench_vault(unicode_vault, ORVANE_SOURCE_DIR,
                                         {"--words", "unicode"})) {
    return 1;
  }

  orvane::vault::SearchSettings parallel;
  orvane::vault::SearchSettings serial;
  serial.threads = 1;
  serial.walk.threads = 1;

  std::vector<Needle> needles;
  const std::pair<const char*, std::string> searches[] = {
      {kMissingNeedle, vault}, {kCommonNeedle, vault}, {kUnicodeMissingNeedle, unicode_vault}};
  for (const auto& [text, in_vault] : searches) {
    Needle needle;
    needle.text = text;
    needle.vault = in_vault;
    needle.rg_cmd = {"rg", "-i", "-F", "-l", "--max-filesize", "2M", text, in_vault};
    needle.ours.name = std::string("search_vault \"") + text + "\"";
    needle.rg_serial_cmd = {"rg", "-j", "1",     "-i", "-F", "-l", "--max-filesize",
                            "2M", text, in_vault};
    needle.ours_serial.name = "  1 thread";
    needle.rg_serial.name = "  rg -j 1";
    needle.rg.name = std::string("rg -i -F -l \"") + text + "\"";
    needles.push_back(std::move(needle));
  }
  // What each one finds, once.
  for (auto& needle : needles) {
    if (!time_search(needle, parallel, nullptr, &needle.hits)) return 1;
    const Spawned out = orvane::bench::run_peer(needle.rg_cmd, true, {0, 1});
    if (!out.ok) {
      std::fprintf(stderr, "rg failed to run\n");
      return 1;
    }
    needle.rg_files = out.lines;
  }

  // One warm-up round, then the measured rounds, each one in turn within a round.
  for (int round = 0; round <= runs; ++round) {
    const bool measured = round > 0;
    for (auto& needle : needles) {
      if (!time_search(needle, parallel, measured ? &needle.ours : nullptr, nullptr)) {
        return 1;
      }
      if (!time_search(needle, serial, measured ? &needle.ours_serial : nullptr, nullptr)) {
        return 1;
      }
      const auto start = Clock::now();
      orvane::bench::run_peer(needle.rg_cmd, false, {0, 1});
      if (measured) needle.rg.times.push_back(ms_since(start));
      const auto serial_start = Clock::now();
      orvane::bench::run_peer(needle.rg_serial_cmd, false, {0, 1});
      if (measured) needle.rg_serial.times.push_back(ms_since(serial_start));
    }
  }

  std::printf("vaults: %s, %s\n", vault.c_str(), unicode_vault.c_str());
  std::printf("cores (nproc): %u, search threads: %u, runs: %d (after one warm-up)\n",
              std::thread::hardware_concurrency(),
              std::clamp(std::thread::hardware_concurrency(), 1u, orvane::vault::kMaxWalkThreads),
              runs);
  for (const auto& needle : needles) {
    std::printf("\"%s\": search_vault %zu hits; rg -l %zu files\n", needle.text, needle.hits,
                needle.rg_files);
  }
  std::printf("\n%-32s %10s %10s\n", "", "median ms", "best ms");
  for (const auto& needle : needles) {
    for (const Series* s : {&needle.ours, &needle.ours_serial, &needle.rg, &needle.rg_serial}) {
      std::printf("%-32s %10.1f %10.1f\n", s->name.c_str(), s->median(), s->best());
    }
  }
  std::printf("\nratios of medians (>1: search_vault is faster)\n");
  for (const auto& needle : needles) {
    std::printf("  rg / search_vault, \"%s\": %.2f; on one core (rg -j 1 / 1 thread): %.2f\n",
                needle.text, needle.rg.median() / needle.ours.median(),
                needle.rg_serial.median() / needle.ours_serial.median());
  }

  // The summary table's rows (scripts/bench): the needles in the order they were searched.
  using orvane::bench::cell;
  using orvane::bench::print_table_row;
  std::printf("\n");
  const Needle& missing = needles[0];
  const Needle& common = needles[1];
  const Needle& unicode = needles[2];
  print_table_row(
      "search, a non-ASCII needle found nowhere, in non-ASCII notes",
      cell("%.0f ms (1 core %.0f)", unicode.ours.median(), unicode.ours_serial.median()),
      cell("`rg -i -F -l` %.0f ms (`-j 1` %.0f)", unicode.rg.median(), unicode.rg_serial.median()),
      cell("%.2f (1 core %.2f)", unicode.rg.median() / unicode.ours.median(),
           unicode.rg_serial.median() / unicode.ours_serial.median()));
  print_table_row("search, ASCII needle found nowhere / common word",
                  cell("%.0f / %.0f ms", missing.ours.median(), common.ours.median()),
                  cell("%.0f / %.0f ms", missing.rg.median(), common.rg.median()),
                  cell("%.2f / %.2f", missing.rg.median() / missing.ours.median(),
                       common.rg.median() / common.ours.median()));
  return 0;
}
