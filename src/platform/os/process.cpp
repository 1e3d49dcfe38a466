/*
 * Starts an outside program with posix_spawn, gathers its standard output and standard error
 * through two pipes, and waits for it under an optional deadline. run_process builds the pipes,
 * the spawn attributes and the argument and environment arrays, then closes its own write ends so
 * end of stream can arrive. It polls both read ends until each closes or the deadline passes.
 * wait_for_child then reaps the child, killing its process group if the deadline runs out there,
 * and the status becomes an exit code or a signal.
 */
#include "platform/os/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

// The process's own environment, the base that build_environment changes for the child.
extern char** environ;

namespace orvane::os {

namespace {

using Clock = std::chrono::steady_clock;

// The text before the first '='; an entry with no '=' counts as a name in full.
std::string_view entry_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Spawn attributes and file actions, destroyed on scope exit.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

Result<void> make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
  // Close-on-exec on both ends, so a program another thread starts meanwhile cannot hold
  // our pipe open; the child gets its end through dup2, which clears the flag.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(last_error_text());
  read_end = UniqueFd(fds[0]);
  write_end = UniqueFd(fds[1]);
  return {};
}

// Waits for the child; past the deadline, ends its process group first.
Result<int> wait_for_child(pid_t pid, std::optional<Clock::time_point> deadline, bool& timed_out) {
  for (;;) {
    int status = 0;
    // With a deadline the wait does not block (WNOHANG), so the deadline can be checked between
    // tries; without one it blocks until the child ends.
    const pid_t done = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
    if (done == pid) return status;
    if (done < 0) {
      if (errno == EINTR) continue;
      return fail(last_error_text());
    }
    // Only reached when WNOHANG found the child still running, so a deadline is set here. The
    // negative pid sends SIGKILL to the whole process group the child leads.
    if (!timed_out && Clock::now() >= *deadline) {
      timed_out = true;
      ::kill(-pid, SIGKILL);
      deadline.reset();  // now a blocking wait: SIGKILL cannot be refused
      continue;
    }
    // The 2 ms pause bounds how late the time limit is noticed while the child is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

std::vector<std::string> build_environment(const char* const* base,
                                           std::span<const EnvChange> changes) {
  std::vector<std::string> entries;
  // A null base gives an empty start, so only the set changes appear.
  for (const char* const* entry = base; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  for (const auto& change : changes) {
    bool placed = false;
    for (auto it = entries.begin(); it != entries.end();) {
      if (entry_name(*it) != change.name) {
        ++it;
        continue;
      }
      // The first entry with the name is overwritten in place and later duplicates are erased;
      // e.g. base {A=1, B=2, A=3} with A set to 9 gives {A=9, B=2}, and with A removed gives
      // {B=2}.
      if (change.value && !placed) {
        *it = change.name + "=" + *change.value;
        placed = true;
        ++it;
      } else {
        it = entries.erase(it);  // a removal, or a repeated name after the first
      }
    }
    // A name being set that the base lacks is appended at the end.
    if (change.value && !placed) entries.push_back(change.name + "=" + *change.value);
  }
  return entries;
}

Result<ProcessOutput> run_process(const ProcessSpec& launch) {
  UniqueFd out_read, out_write, err_read, err_write;
  if (auto made = make_pipe(out_read, out_write); !made) return made.error();
  if (auto made = make_pipe(err_read, err_write); !made) return made.error();

  SpawnSetup setup;
  // The child starts with no signal blocked and every handler at its default, in a process
  // group of its own that the time limit can end as a whole.
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&setup.attr, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&setup.attr, &signals);
  // Process group 0 makes the child's pid its group id, so kill(-pid) reaches it and every helper
  // that stays in that group.
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setflags(&setup.attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // Standard input reads /dev/null, so a child that reads input sees end of file at once instead
  // of waiting.
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&setup.actions, err_write.get(), 2);
  // Closes every other descriptor in the child, including ones other threads opened without
  // close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (!launch.working_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, launch.working_dir.c_str());
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.program.c_str()));
  for (const auto& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto environment = build_environment(environ, launch.environment);
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  // A name without '/' goes to posix_spawnp, which searches PATH; a name with '/' is used as
  // given.
  const bool search = launch.program.find('/') == std::string::npos;
  pid_t pid = 0;
  const int spawned = search ? posix_spawnp(&pid, launch.program.c_str(), &setup.actions,
                                            &setup.attr, argv.data(), envp.data())
                             : posix_spawn(&pid, launch.program.c_str(), &setup.actions,
                                           &setup.attr, argv.data(), envp.data());
  // posix_spawn reports failure through its return value, not errno, hence system_error_text on
  // that value.
  if (spawned != 0) return fail(system_error_text(spawned));
  // The parent's write ends must be closed here; while they stay open, read never reports end of
  // stream and the loop would not end.
  out_write = UniqueFd();
  err_write = UniqueFd();

  std::optional<Clock::time_point> deadline;
  if (launch.time_limit) deadline = Clock::now() + *launch.time_limit;
  ProcessOutput output;
  struct Stream {
    UniqueFd* fd;
    std::string* text;
  };
  // Each entry pairs a read end with the string it fills; a reset descriptor drops its stream from
  // the next poll set.
  Stream streams[2] = {{&out_read, &output.out}, {&err_read, &output.err}};
  char buffer[65536];
  while (out_read.valid() || err_read.valid()) {
    pollfd fds[2];
    nfds_t count = 0;
    Stream* polled[2];
    for (auto& stream : streams) {
      if (!stream.fd->valid()) continue;
      fds[count] = {stream.fd->get(), POLLIN, 0};
      polled[count++] = &stream;
    }
    int timeout_ms = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      // Deadline passed: the group is killed and reading stops; output still in the pipes is not
      // collected.
      if (left.count() <= 0) {
        output.timed_out = true;
        ::kill(-pid, SIGKILL);
        break;
      }
      // One extra millisecond keeps poll from waking just before the deadline, and the 60 s cap
      // keeps the value within int; e.g. 1500 ms left gives a timeout of 1501.
      timeout_ms = static_cast<int>(std::min<std::int64_t>(left.count() + 1, 60'000));
    }
    const int ready = ::poll(fds, count, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      const std::string text = last_error_text();
      ::kill(-pid, SIGKILL);
      bool ignored = false;
      (void)wait_for_child(pid, std::nullopt, ignored);
      return fail(text);
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Hang-up or error also sets revents; the read then returns 0 or fails, and the stream is
      // closed.
      if (fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        polled[i]->text->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        *polled[i]->fd = UniqueFd();  // end of stream (or a broken one)
      }
    }
  }
  out_read = UniqueFd();
  err_read = UniqueFd();

  // After a timeout the wait blocks; otherwise the remaining deadline still applies, since the
  // pipes can close before the child exits.
  auto status = wait_for_child(pid, output.timed_out ? std::nullopt : deadline, output.timed_out);
  if (!status) return status.error();
  // A timed-out child keeps exit_code empty even if it exited normally before the kill reached it.
  if (WIFEXITED(*status) && !output.timed_out) output.exit_code = WEXITSTATUS(*status);
  if (WIFSIGNALED(*status)) output.signal = WTERMSIG(*status);
  return output;
}

}  // namespace orvane::os
