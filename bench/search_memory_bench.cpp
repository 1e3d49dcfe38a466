// search_memory_bench [VAULT] [--runs N]
//
// Search on a vault of large notes (30 to 160 KB, and a few of 2 MB), as a process beside
// `rg -i -F -l --max-filesize 2M` on the same vault, runs interleaved: wall time and peak
// resident size of each, for a word found nowhere (every file is read whole) and a common word.
// Ours runs through orvane-invoke (a page's call on the fake backend); ORVANE_INVOKE_BIN names
// another build's orvane-invoke, which then runs as a third column, to compare two builds in one
// run. Without VAULT, or when it does not exist yet, the vault is generated (1,500 notes).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.hpp"

namespace {

using orvane::bench::cell;
using orvane::bench::Process;
using orvane::bench::time_process;

constexpr const char* kDefaultVault = "/tmp/orvane-bench-large-vault";
constexpr int kDefaultRuns = 5;
constexpr const char* kMissingNeedle = "zqxjvwk";
constexpr const char* kCommonNeedle = "garden";

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

struct Needle {
  const char* text;
  Process ours;
  Process other;
  Process rg;
};

}  // namespace

int main(int argc, char** argv) {
  const auto args = orvane::bench::parse_bench_args(argc, argv, "search_memory_bench",
                                                    kDefaultVault, kDefaultRuns);
  if (!args) return 2;
  const std::string vault = args->vault;
  struct stat info {};
  if (::stat(vault.c_str(), &info) != 0) {
    std::printf("generating %s ...\n", vault.c_str());
    std::fflush(stdout);
    if (!orvane::bench::run_peer({"python3", std::string(ORVANE_SOURCE_DIR) + "/bench/gen_vault.py",
                                  vault, "--notes", "1500", "--large"},
                                 false)
             .ok) {
      std::fprintf(stderr, "could not generate the vault\n");
      return 1;
    }
  }
  const char* other_bin = std::getenv("ORVANE_INVOKE_BIN");
  const std::string other = other_bin != nullptr ? other_bin : "";
  auto invoke = [&](const std::string& bin, const char* needle) {
    const std::string arguments = "{\"vault\":\"" + vault + "\",\"query\":\"" + needle + "\"}";
    return std::vector<std::string>{bin, "vault_search", arguments};
  };

  std::vector<Needle> needles{{kMissingNeedle, {}, {}, {}}, {kCommonNeedle, {}, {}, {}}};
  for (int run = 0; run <= args->runs; ++run) {
    // The first round warms the page cache and is not counted.
    const bool measured = run > 0;
    for (Needle& needle : needles) {
      Process unmeasured;
      if (!time_process(invoke(ORVANE_INVOKE, needle.text), measured ? needle.ours : unmeasured)) {
        std::fprintf(stderr, "orvane-invoke vault_search failed\n");
        return 1;
      }
      if (!other.empty() &&
          !time_process(invoke(other, needle.text), measured ? needle.other : unmeasured)) {
        std::fprintf(stderr, "%s vault_search failed\n", other.c_str());
        return 1;
      }
      // rg answers 1 when it found nothing.
      if (!time_process({"rg", "-i", "-F", "-l", "--max-filesize", "2M", needle.text, vault},
                        measured ? needle.rg : unmeasured, {0, 1})) {
        std::fprintf(stderr, "rg failed to run\n");
        return 1;
      }
    }
  }

  std::printf("search on large notes (%s), %d runs, medians\n", vault.c_str(), args->runs);
  for (const Needle& needle : needles) {
    std::printf("  \"%s\": ours %.0f ms, %.1f MiB peak", needle.text, needle.ours.time.median(),
                mib(needle.ours.peak_median_kib()));
    if (!other.empty())
      std::printf("; %s %.0f ms, %.1f MiB peak", other.c_str(), needle.other.time.median(),
                  mib(needle.other.peak_median_kib()));
    std::printf("; rg %.0f ms, %.1f MiB peak\n", needle.rg.time.median(),
                mib(needle.rg.peak_median_kib()));
  }
  for (const Needle& needle : needles) {
    const std::string job = cell("search, large notes, \"%s\" (time; peak memory)", needle.text);
    std::string ours =
        cell("%.0f ms; %.1f MiB", needle.ours.time.median(), mib(needle.ours.peak_median_kib()));
    if (!other.empty())
      ours += cell(" (other build %.0f ms; %.1f MiB)", needle.other.time.median(),
                   mib(needle.other.peak_median_kib()));
    orvane::bench::print_table_row(
        job, ours,
        cell("`rg -i -F -l` %.0f ms; %.1f MiB", needle.rg.time.median(),
             mib(needle.rg.peak_median_kib())),
        cell("%.2f; memory %.2f", needle.rg.time.median() / needle.ours.time.median(),
             static_cast<double>(needle.rg.peak_median_kib()) /
                 static_cast<double>(needle.ours.peak_median_kib())));
  }
  return 0;
}
