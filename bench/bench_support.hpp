// What the benchmarks share: starting a peer program, timing, and a series of timings.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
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

}  // namespace orvane::bench
