// Running a piece of a test in a forked child, for what must not touch the test process:
// dropped privileges, new namespaces, lowered limits.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>

namespace orvane::testing {

struct ChildResult {
  bool ran = false;    // false: fork failed or the child died without reporting
  int status = -1;     // the child's exit status
  std::string report;  // what the child wrote
};

// Runs body in a forked child and answers its exit status and the text it returned. The child
// ends with _exit, so no test-framework state of the parent runs twice.
inline ChildResult in_child(const std::function<int(std::string& report)>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(pipe_fds[0]);
    std::string report;
    const int status = body(report);
    const char* at = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t wrote = write(pipe_fds[1], at, left);
      if (wrote <= 0) break;
      at += wrote;
      left -= static_cast<std::size_t>(wrote);
    }
    _exit(status);
  }
  close(pipe_fds[1]);
  ChildResult result;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer.data(), buffer.size());
    if (got <= 0) break;
    result.report.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.ran = true;
    result.status = WEXITSTATUS(status);
  }
  return result;
}

// Exit status a child uses when its environment cannot do what the test needs.
inline constexpr int kChildCannotRun = 77;

}  // namespace orvane::testing
