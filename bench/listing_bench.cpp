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

#include "vault/listing.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultVault = "/tmp/orvane-bench-vault";
constexpr int kDefaultRuns = 9;

struct Spawned {
  bool ok = false;
  std::size_t lines = 0;
};

// Runs argv with stdout to /dev/null, or counted line by line through a pipe.
Spawned run(const std::vector<std::string>& argv, bool count_lines) {
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (count_lines) {
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Spawned result;
  if (count_lines) {
    ::close(fds[1]);
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      result.lines += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
    }
    ::close(fds[0]);
  }
  if (spawned != 0) return {};
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Series {
  const char* name;
  std::vector<double> times;
  double median() const {
    auto sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  double best() const { return *std::min_element(times.begin(), times.end()); }
};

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
  std::string vault = kDefaultVault;
  int runs = kDefaultRuns;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      vault = arg;
    } else {
      std::fprintf(stderr, "usage: listing_bench [VAULT] [--runs N]\n");
      return 2;
    }
  }
  struct stat info {};
  if (::stat(vault.c_str(), &info) != 0) {
    std::printf("generating %s ...\n", vault.c_str());
    std::fflush(stdout);
    if (!run({"python3", std::string(ORVANE_SOURCE_DIR) + "/bench/gen_vault.py", vault, "--notes",
              "100000"},
             false)
             .ok) {
      std::fprintf(stderr, "could not generate the vault\n");
      return 1;
    }
  }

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
  const Spawned find_out = run(find_cmd, true);
  const Spawned rg_out = run(rg_cmd, true);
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
    run(find_cmd, false);
    (measured ? find : scratch).times.push_back(ms_since(start));
    start = Clock::now();
    run(rg_cmd, false);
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
    std::printf("%-30s %10.1f %10.1f\n", s->name, s->median(), s->best());
  }
  std::printf("\nratios of medians (>1: list_vault is faster)\n");
  std::printf("  find -printf / list_vault + JSON: %.2f\n", find.median() / ours.median());
  std::printf("  rg --files   / list_vault + JSON: %.2f\n", rg.median() / ours.median());
  std::printf("  find -printf / list_vault 1 thread: %.2f\n", find.median() / ours_serial.median());
  return 0;
}
