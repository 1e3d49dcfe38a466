// What the benchmarks share: starting a peer program, timing, and a series of timings.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace orvane::bench {

using Clock = std::chrono::steady_clock;

struct Spawned {
  bool ok = false;
  std::size_t lines = 0;
};

// Runs argv (found on PATH) with stdout to /dev/null, or counted line by line through a pipe.
// Succeeds when it exits with one of ok_statuses.
inline Spawned run_peer(const std::vector<std::string>& argv, bool count_lines,
                        std::initializer_list<int> ok_statuses = {0}) {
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
  result.ok = WIFEXITED(status) && std::find(ok_statuses.begin(), ok_statuses.end(),
                                             WEXITSTATUS(status)) != ok_statuses.end();
  return result;
}

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Series {
  std::string name;
  std::vector<double> times;
  double median() const {
    auto sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  double best() const { return *std::min_element(times.begin(), times.end()); }
};

// The command line every benchmark takes: [VAULT] [--runs N]. Nothing (after printing the
// usage) when it is not that.
struct BenchArgs {
  std::string vault;
  int runs = 0;
};

inline std::optional<BenchArgs> parse_bench_args(int argc, char** argv, const char* program,
                                                 const char* default_vault, int default_runs) {
  BenchArgs parsed{default_vault, default_runs};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      parsed.runs = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      parsed.vault = arg;
    } else {
      std::fprintf(stderr, "usage: %s [VAULT] [--runs N]\n", program);
      return std::nullopt;
    }
  }
  return parsed;
}

// Generates the 100,000-note benchmark vault at vault unless something is there already.
// extra: more arguments for the generator (such as "--words", "unicode").
inline bool ensure_bench_vault(const std::string& vault, const std::string& source_dir,
                               const std::vector<std::string>& extra = {}) {
  struct stat info {};
  if (::stat(vault.c_str(), &info) == 0) return true;
  std::printf("generating %s ...\n", vault.c_str());
  std::fflush(stdout);
  std::vector<std::string> command{"python3", source_dir + "/bench/gen_vault.py", vault, "--notes",
                                   "100000"};
  command.insert(command.end(), extra.begin(), extra.end());
  if (run_peer(command, false).ok) {
    return true;
  }
  std::fprintf(stderr, "could not generate the vault\n");
  return false;
}

// One row of the summary table that scripts/bench gathers from every benchmark: a Markdown
// table line, "| job | ours | peer | ratio |", so each benchmark owns its rows' wording.
inline void print_table_row(const std::string& job, const std::string& ours,
                            const std::string& peer, const std::string& ratio) {
  std::printf("| %s | %s | %s | %s |\n", job.c_str(), ours.c_str(), peer.c_str(), ratio.c_str());
}

// A program's wall times and peak resident sizes over several runs.
struct Process {
  Series time;
  std::vector<long> peaks_kib;
  long peak_median_kib() const {
    auto sorted = peaks_kib;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
};

// Runs argv under GNU time, which starts it from a small process of its own: the peak memory
// a child of this benchmark reports would include this process's own, which it starts with.
// ok_statuses as for run_peer.
inline bool time_process(const std::vector<std::string>& argv, Process& into,
                         std::initializer_list<int> ok_statuses = {0}) {
  static const std::string peak_file = [] {
    std::string path = "/tmp/orvane-bench-peak-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd >= 0) ::close(fd);
    return path;
  }();
  std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", peak_file};
  timed.insert(timed.end(), argv.begin(), argv.end());
  const auto start = Clock::now();
  const Spawned ran = run_peer(timed, false, ok_statuses);
  into.time.times.push_back(ms_since(start));
  // GNU time puts a line before the figure when the program exits with another status than 0.
  std::ifstream peak(peak_file);
  std::string line;
  std::string last;
  while (std::getline(peak, line))
    if (!line.empty()) last = line;
  into.peaks_kib.push_back(std::atol(last.c_str()));
  return ran.ok;
}

// printf into a string, for the table's cells.
template <typename... Args>
std::string cell(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace orvane::bench
