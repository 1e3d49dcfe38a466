// listing_bench [VAULT] [--runs N]
//
// Times list_vault with its JSON serialisation against two peers on the same vault, in one run
// with the runs interleaved: `find VAULT -type f -printf '%T@ %s %p\n'` (a walk that reads
// every file's time and size) and `rg --files VAULT` (a parallel walk with the same ignore
// rules). Without VAULT, or when it does not exist yet, the vault is generated first with
// bench/gen_vault.py (100,000 notes in about 2,000 folders inside a git repository).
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
#include "vault/listing/listing.hpp"

namespace {

using orvane::bench::Clock;
using orvane::bench::ms_since;
using orvane::bench::Series;
using orvane::bench::Spawned;

constexpr const char* kDefaultVault = "/tmp/orvane-bench-vault";
constexpr int kDefaultRuns = 9;

std::size_t listing_bytes = 0;

bool time_listing(const std::string& vault, const orvane::vault::WalkSettings& settings,
                  Series& total, Series* walk_only) {
  const auto start = Clock::now();
  auto listing = orvane::vault::list_vault(vault, settings);
  const double walked = ms_since(start);
  if (!listing) {
    std::fprintf(stderr, "list_vault failed: %s\n", listing.message().c_str());
    return false;
  }
  const std::string json = boost::json::serialize(orvane::vault::to_json(*listing));
  total.times.push_back(ms_since(start));
  if (walk_only != nullptr) walk_only->times.push_back(walked);
  listing_bytes = json.size();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args =
      orvane::bench::parse_bench_args(argc, argv, "listing_bench", kDefaultVault, kDefaultRuns);
  if (!args) return 2;
  const std::string vault = args->vault;
  const int runs = args->runs;
  if (!orvane::bench::ensure_bench_vault(vault, ORVANE_SOURCE_DIR)) return 1;

  const std::vector<std::string> find_cmd{"find", vault, "-type", "f", "-printf", "%T@ %s %p\n"};
  const std::vector<std::string> rg_cmd{"rg", "--files", vault};
  orvane::vault::WalkSettings parallel;
  orvane::vault::WalkSettings serial;
  serial.threads = 1;

  // What each one produces, once, so the figures compare the same work.
  auto listing = orvane::vault::list_vault(vault, parallel);
  if (!listing) {
    std::fprintf(stderr, "list_vault failed: %s\n", listing.message().c_str());
    return 1;
  }
  std::size_t ignored = 0;
  for (const auto& file : listing->files) ignored += file.ignored ? 1 : 0;
  const Spawned find_out = orvane::bench::run_peer(find_cmd, true);
  const Spawned rg_out = orvane::bench::run_peer(rg_cmd, true);
  if (!find_out.ok || !rg_out.ok) {
    std::fprintf(stderr, "find or rg failed to run\n");
    return 1;
  }

  Series ours{"list_vault + JSON", {}};
  Series ours_walk{"  of which the walk", {}};
  Series ours_serial{"list_vault + JSON, 1 thread", {}};
  Series find{"find -printf", {}};
  Series rg{"rg --files", {}};
  // One warm-up round, then the measured rounds, each tool in turn within a round.
  for (int round = 0; round <= runs; ++round) {
    Series scratch{"", {}};
    const bool measured = round > 0;
    if (!time_listing(vault, parallel, measured ? ours : scratch,
                      measured ? &ours_walk : nullptr)) {
      return 1;
    }
    if (!time_listing(vault, serial, measured ? ours_serial : scratch, nullptr)) return 1;
    auto start = Clock::now();
    orvane::bench::run_peer(find_cmd, false);
    (measured ? find : scratch).times.push_back(ms_since(start));
    start = Clock::now();
    orvane::bench::run_peer(rg_cmd, false);
    (measured ? rg : scratch).times.push_back(ms_since(start));
  }

  std::printf("vault: %s\n", vault.c_str());
  std::printf("cores (nproc): %u, walk threads: %u, runs: %d (after one warm-up)\n",
              std::thread::hardware_concurrency(),
              std::clamp(std::thread::hardware_concurrency(), 1u, orvane::vault::kMaxWalkThreads),
              runs);
  std::printf("list_vault: %zu files (%zu ignored), %zu unreadable, %zu bytes of JSON\n",
              listing->files.size(), ignored, listing->unreadable.size(), listing_bytes);
  std::printf("find: %zu lines; rg --files: %zu lines (files not ignored, hidden left out)\n\n",
              find_out.lines, rg_out.lines);
  std::printf("%-30s %10s %10s\n", "", "median ms", "best ms");
  for (const Series* s : {&ours, &ours_walk, &ours_serial, &find, &rg}) {
    std::printf("%-30s %10.1f %10.1f\n", s->name.c_str(), s->median(), s->best());
  }
  std::printf("\nratios of medians (>1: list_vault is faster)\n");
  std::printf("  find -printf / list_vault + JSON: %.2f\n", find.median() / ours.median());
  std::printf("  rg --files   / list_vault + JSON: %.2f\n", rg.median() / ours.median());
  std::printf("  find -printf / list_vault 1 thread: %.2f\n", find.median() / ours_serial.median());
  return 0;
}
