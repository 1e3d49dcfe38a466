/*
 * Restarts the program in place. The executable path is resolved once and cached, the arguments
 * are reread from /proc/self/cmdline, and execv replaces the process image. Before execv, buffered
 * standard output is flushed, every descriptor above 2 is marked close-on-exec and the signal mask
 * is cleared, so the new image starts without the old one's state.
 */
#include "platform/app/plugins/process_restart.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/os/sys_error.hpp"

namespace orvane {

namespace {

// Marks every descriptor above the standard three close-on-exec: the new image must not keep
// the old one's connections (its webview processes end when theirs close).
void close_on_exec_above_standard() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) {
    // Without /proc, every number up to the descriptor limit is marked, or up to 1024 when sysconf
    // gives no limit.
    const long limit = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (limit > 0 ? limit : 1024); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return;
  }
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Names that are not whole numbers (".", "..") and the directory's own descriptor, which
    // closedir releases, are skipped.
    if (end == entry->d_name || *end != '\0' || fd < 3 || fd == own) continue;
    const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
  ::closedir(folder);
}

}  // namespace

const Result<std::string>& startup_executable_path() {
  // A function-local static is computed once and thread-safely; a failure is cached too.
  static const Result<std::string> path = []() -> Result<std::string> {
    char* resolved = ::realpath("/proc/self/exe", nullptr);
    if (resolved == nullptr) return fail(os::last_error_text());
    std::string text(resolved);
    std::free(resolved);
    return text;
  }();
  return path;
}

std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::string current;
  for (const char c : text) {
    if (c == '\0') {
      // Each NUL ends an argument, so empty arguments are kept; text after the last NUL is kept
      // only when it is not empty.
      arguments.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) arguments.push_back(std::move(current));
  return arguments;
}

Result<void> replace_process(const std::string& program,
                             const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow from arguments, which must outlive the execv call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
  argv.push_back(nullptr);

  // execv discards unflushed stdio buffers.
  std::fflush(stdout);
  std::fflush(stderr);
  close_on_exec_above_standard();
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  ::execv(program.c_str(), argv.data());
  return fail_with(kRestartFailedLead, os::last_error_text());
}

Result<void> restart_process() {
  const auto& program = startup_executable_path();
  if (!program) return fail_with(kRestartFailedLead, program.message());
  return replace_process(*program, process_arguments());
}

}  // namespace orvane
