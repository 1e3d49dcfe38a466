// Running a piece of a test without root's power to read everything: tests run as root in CI,
// so a forked child drops to the unprivileged user before it touches the disk.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace orvane::testing {

inline constexpr uid_t kNobody = 65534;

// Runs fn in a forked child (as nobody when this process is root) and answers the text fn
// returned, or a text beginning "<child" saying how the child failed.
template <typename Fn>
std::string as_unprivileged(Fn fn) {
  int fds[2];
  if (::pipe(fds) != 0) return "<child: no pipe>";
  const pid_t pid = ::fork();
  if (pid < 0) return "<child: no fork>";
  if (pid == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(3);
    }
    const std::string out = fn();
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t wrote = ::write(fds[1], out.data() + done, out.size() - done);
      if (wrote <= 0) ::_exit(4);
      done += static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "<child failed with status " + std::to_string(status) + ">";
  }
  return out;
}

}  // namespace orvane::testing
