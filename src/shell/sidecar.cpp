#include "shell/sidecar.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

extern char** environ;

namespace orvane::shell {

namespace {

// The inherited environment with each given variable replaced or added.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& change : changes) replaced = replaced || change.first == name;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& change : changes) entries.push_back(change.first + "=" + change.second);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Errors of the setup calls come back as return values, not in errno.
Result<void> check(int error_number) {
  if (error_number != 0) return fail(os::system_error_text(error_number));
  return {};
}

Result<void> prepare(SpawnSetup& setup, const SidecarRequest& request, int error_pipe) {
  const int steps[] = {
      posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0),
      posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0),
      posix_spawn_file_actions_adddup2(&setup.actions, error_pipe, 2),
      // Descriptors another thread opened without close-on-exec stay ours.
      posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3),
      posix_spawn_file_actions_addchdir_np(&setup.actions, request.working_folder.c_str()),
  };
  for (int step : steps) {
    auto checked = check(step);
    if (!checked) return checked.error();
  }
  // The child starts with every signal at its default and none blocked, whatever this
  // process ignores or blocks (an ignored SIGPIPE would otherwise be inherited).
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  auto flags = check(posix_spawnattr_setflags(
      &setup.attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)));
  if (!flags) return flags.error();
  auto mask = check(posix_spawnattr_setsigmask(&setup.attributes, &none));
  if (!mask) return mask.error();
  auto defaults = check(posix_spawnattr_setsigdefault(&setup.attributes, &all));
  if (!defaults) return defaults.error();
  return {};
}

std::optional<int> exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

}  // namespace

Result<SidecarEnded> run_sidecar(const SidecarRequest& request) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return fail(os::last_error_text());
  os::UniqueFd read_end(pipe_ends[0]);
  os::UniqueFd write_end(pipe_ends[1]);

  SpawnSetup setup;
  auto prepared = prepare(setup, request, write_end.get());
  if (!prepared) return prepared.error();

  std::vector<std::string> argv_texts;
  argv_texts.push_back(request.program);
  argv_texts.insert(argv_texts.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> env_texts = child_environment(request.environment);
  auto argv = pointers_to(argv_texts);
  auto envp = pointers_to(env_texts);

  pid_t child = 0;
  const int spawned = posix_spawn(&child, request.program.c_str(), &setup.actions,
                                  &setup.attributes, argv.data(), envp.data());
  if (spawned != 0) return fail(os::system_error_text(spawned));
  // Only the child may hold the write end, so the read below ends when the child does.
  write_end = os::UniqueFd();

  SidecarEnded ended;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got > 0) {
      ended.error_output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ended.read_error = os::last_error_text();
      break;
    }
  }
  // Closing our end first means a child still writing gets EPIPE instead of blocking.
  read_end = os::UniqueFd();

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      if (!ended.read_error) ended.read_error = os::last_error_text();
      return ended;
    }
  }
  ended.exit_code = exit_code_of(status);
  return ended;
}

}  // namespace orvane::shell
