// listing_bench [VAULT] [--runs N] [--cold N]
//
// Times list_vault with its JSON text against two peers on the same vault, in one run with the
// runs interleaved: `find VAULT -type f -printf '%T@ %s %p\n'` (a walk that reads every file's
// time and size) and `rg --files VAULT` (a parallel walk with the same ignore rules). The
// listing is timed in this process and as a process of its own (`orvane-invoke vault_list`,
// the dispatcher's whole reply path, printing the answer), with each process's peak memory
// (each process runs under GNU time).
// ORVANE_INVOKE_BIN names another orvane-invoke to time in its place. With --cold N (as root), N
// more rounds run each process after dropping the page cache. Without VAULT, or when it does not
// exist yet, the vault is generated first with bench/gen_vault.py (100,000 notes in about 2,000
// folders inside a git repository).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "vault/listing/listing.hpp"

namespace {

using orvane::bench::Clock;
using orvane::bench::ms_since;
using orvane::bench::Process;
using orvane::bench::Series;
using orvane::bench::Spawned;
using orvane::bench::time_process;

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
  const std::string json = orvane::vault::to_json_text(*listing);
  total.times.push_back(ms_since(start));
  if (walk_only != nullptr) walk_only->times.push_back(walked);
  listing_bytes = json.size();
  return true;
}

// Empties the page cache so the next walk reads every folder and inode from the disk.
bool drop_caches() {
  ::sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n";
  drop.flush();
  return static_cast<bool>(drop);
}

}  // namespace

int main(int argc, char** argv) {
  // --cold N is this benchmark's own; the rest is the common command line.
  int cold_runs = 0;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cold") == 0 && i + 1 < argc) {
      cold_runs = std::max(0, std::atoi(argv[++i]));
    } else {
      rest.push_back(argv[i]);
    }
  }
  const auto args = orvane::bench::parse_bench_args(static_cast<int>(rest.size()), rest.data(),
                                                    "listing_bench", kDefaultVault, kDefaultRuns);
  if (!args) return 2;
  const std::string vault = args->vault;
  const int runs = args->runs;
  if (!orvane::bench::ensure_bench_vault(vault, ORVANE_SOURCE_DIR)) return 1;

  const std::vector<std::string> find_cmd{"find", vault, "-type", "f", "-printf", "%T@ %s %p\n"};
  const std::vector<std::string> rg_cmd{"rg", "--files", vault};
  // ORVANE_INVOKE_BIN points at another build's tool, to compare two builds in one run.
  const char* invoke_bin = std::getenv("ORVANE_INVOKE_BIN");
  const std::vector<std::string> invoke_cmd{
      invoke_bin != nullptr ? invoke_bin : ORVANE_INVOKE, "vault_list",
      boost::json::serialize(boost::json::object{{"vault", vault}})};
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
  const Spawned invoke_out = orvane::bench::run_peer(invoke_cmd, true);
  if (!find_out.ok || !rg_out.ok || !invoke_out.ok) {
    std::fprintf(stderr, "find, rg or orvane-invoke failed to run\n");
    return 1;
  }

  Series ours{"list_vault + JSON", {}};
  Series ours_walk{"  of which the walk", {}};
  Series ours_serial{"list_vault + JSON, 1 thread", {}};
  Process invoke{{"orvane-invoke vault_list", {}}, {}};
  Process find{{"find -printf", {}}, {}};
  Process rg{{"rg --files", {}}, {}};
  // One warm-up round, then the measured rounds, each tool in turn within a round.
  for (int round = 0; round <= runs; ++round) {
    Series scratch{"", {}};
    const bool measured = round > 0;
    if (!time_listing(vault, parallel, measured ? ours : scratch,
                      measured ? &ours_walk : nullptr)) {
      return 1;
    }
    if (!time_listing(vault, serial, measured ? ours_serial : scratch, nullptr)) return 1;
    Process unmeasured;
    if (!time_process(invoke_cmd, measured ? invoke : unmeasured)) return 1;
    time_process(find_cmd, measured ? find : unmeasured);
    time_process(rg_cmd, measured ? rg : unmeasured);
  }

  // Cold rounds: each process alone after the page cache is dropped.
  Process cold_invoke{{"orvane-invoke vault_list, cold", {}}, {}};
  Process cold_find{{"find -printf, cold", {}}, {}};
  Process cold_rg{{"rg --files, cold", {}}, {}};
  bool cold_ok = cold_runs > 0;
  for (int round = 0; cold_ok && round < cold_runs; ++round) {
    cold_ok = drop_caches() && time_process(invoke_cmd, cold_invoke) && drop_caches();
    if (cold_ok) time_process(find_cmd, cold_find);
    cold_ok = cold_ok && drop_caches();
    if (cold_ok) time_process(rg_cmd, cold_rg);
  }
  if (cold_runs > 0 && !cold_ok) {
    std::fprintf(stderr, "cold rounds left out: dropping the page cache needs root\n");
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
  std::printf("%-34s %10s %10s %14s\n", "", "median ms", "best ms", "peak memory MB");
  for (const Series* s : {&ours, &ours_walk, &ours_serial}) {
    std::printf("%-34s %10.1f %10.1f\n", s->name.c_str(), s->median(), s->best());
  }
  std::vector<const Process*> processes{&invoke, &find, &rg};
  if (cold_ok) processes.insert(processes.end(), {&cold_invoke, &cold_find, &cold_rg});
  for (const Process* p : processes) {
    std::printf("%-34s %10.1f %10.1f %14.1f\n", p->time.name.c_str(), p->time.median(),
                p->time.best(), static_cast<double>(p->peak_median_kib()) / 1024.0);
  }
  std::printf("\nratios of medians (>1: ours is faster)\n");
  std::printf("  find -printf / list_vault + JSON:           %.2f\n",
              find.time.median() / ours.median());
  std::printf("  rg --files   / list_vault + JSON:           %.2f\n",
              rg.time.median() / ours.median());
  std::printf("  find -printf / list_vault 1 thread:         %.2f\n",
              find.time.median() / ours_serial.median());
  std::printf("  find -printf / orvane-invoke vault_list:    %.2f\n",
              find.time.median() / invoke.time.median());
  std::printf("  rg --files   / orvane-invoke vault_list:    %.2f\n",
              rg.time.median() / invoke.time.median());
  if (cold_ok) {
    std::printf("  cold: find -printf / orvane-invoke:         %.2f\n",
                cold_find.time.median() / cold_invoke.time.median());
    std::printf("  cold: rg --files   / orvane-invoke:         %.2f\n",
                cold_rg.time.median() / cold_invoke.time.median());
  }
  std::printf("peak memory of orvane-invoke vault_list: %.2fx rg --files, %.2fx the answer\n",
              static_cast<double>(invoke.peak_median_kib()) /
                  static_cast<double>(std::max(1L, rg.peak_median_kib())),
              static_cast<double>(invoke.peak_median_kib()) * 1024.0 /
                  static_cast<double>(std::max<std::size_t>(1, listing_bytes)));

  // The summary table's rows (scripts/bench), cold figures beside the warm ones.
  using orvane::bench::cell;
  using orvane::bench::print_table_row;
  std::printf("\n");
  const double answer_mb = static_cast<double>(listing_bytes) / (1024.0 * 1024.0);
  const double invoke_mb = static_cast<double>(invoke.peak_median_kib()) / 1024.0;
  const double rg_mb = static_cast<double>(rg.peak_median_kib()) / 1024.0;
  if (cold_ok) {
    print_table_row(
        "`vault_list` through `build/orvane-invoke`",
        cell("%.0f ms (cold %.0f)", invoke.time.median(), cold_invoke.time.median()),
        cell("`find -printf` %.0f ms (cold %.0f), `rg --files` %.0f ms (cold %.0f)",
             find.time.median(), cold_find.time.median(), rg.time.median(), cold_rg.time.median()),
        cell("%.2f, %.2f (cold %.2f, %.2f)", find.time.median() / invoke.time.median(),
             rg.time.median() / invoke.time.median(),
             cold_find.time.median() / cold_invoke.time.median(),
             cold_rg.time.median() / cold_invoke.time.median()));
  } else {
    print_table_row(
        "`vault_list` through `build/orvane-invoke`",
        cell("%.0f ms (no cold rounds)", invoke.time.median()),
        cell("`find -printf` %.0f ms, `rg --files` %.0f ms", find.time.median(), rg.time.median()),
        cell("%.2f, %.2f", find.time.median() / invoke.time.median(),
             rg.time.median() / invoke.time.median()));
  }
  print_table_row(
      "`listing_bench` in-process",
      cell("%.0f ms (walk alone %.0f)", ours.median(), ours_walk.median()),
      cell("`find` %.0f ms, `rg --files` %.0f ms", find.time.median(), rg.time.median()),
      cell("%.2f, %.2f", find.time.median() / ours.median(), rg.time.median() / ours.median()));
  print_table_row("peak memory of `vault_list`",
                  cell("%.1f MB (%.2f× the %.1f MB answer)", invoke_mb,
                       invoke_mb / std::max(answer_mb, 0.001), answer_mb),
                  cell("`rg --files` %.1f MB", rg_mb),
                  cell("%.2f× more", invoke_mb / std::max(rg_mb, 0.001)));
  return 0;
}
