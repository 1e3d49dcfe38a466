// Permission denials cannot be seen as root: the job runs in a forked child that has
// dropped to the unprivileged user nobody, and its answer comes back through a pipe.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace orvane::testing {

inline constexpr uid_t kNobody = 65534;

inline bool can_drop_privileges() { return ::geteuid() == 0; }

inline std::string run_as_nobody(const std::function<std::string()>& job) {
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe failed>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const std::string answer = job();
    const char* data = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      const ssize_t wrote = ::write(fds[1], data, left);
      if (wrote <= 0) ::_exit(3);
      data += wrote;
      left -= static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed>";
  return answer;
}

}  // namespace orvane::testing
