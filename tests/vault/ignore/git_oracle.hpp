// Asking the real git which paths it ignores, with a private home folder so the machine's own
// git settings never leak into a test. Header-only: shared by the ignore and listing tests.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vault/ignore/git_config.hpp"

extern char** environ;

namespace orvane::testing {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it could not be run
  std::string out;
};

// Runs argv with the given environment and stdin from a file ("" for /dev/null).
inline ProgramRun run_program(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env,
                              const std::string& stdin_file = "") {
  ProgramRun run;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, stdin_file.empty() ? "/dev/null" : stdin_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return run;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A private home for git: HOME and XDG_CONFIG_HOME point inside it, the system file is off.
class GitHome {
 public:
  explicit GitHome(std::string home) : home_(std::move(home)) {
    std::filesystem::create_directories(home_ + "/xdg");
  }
  const std::string& home() const { return home_; }
  std::string xdg() const { return home_ + "/xdg"; }

  std::vector<std::string> env() const {
    const char* path = std::getenv("PATH");
    return {"HOME=" + home_, "XDG_CONFIG_HOME=" + xdg(), "GIT_CONFIG_NOSYSTEM=1", "LC_ALL=C",
            std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
  }
  // The same places for our own engine.
  vault::ignore::GitUserFiles user_files() const {
    vault::ignore::GitUserFiles user;
    user.home = home_;
    user.xdg_config_home = xdg();
    return user;
  }

  ProgramRun git(const std::string& folder, std::vector<std::string> args,
                 const std::string& stdin_file = "") const {
    std::vector<std::string> argv{"git", "-C", folder};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, env(), stdin_file);
  }

  bool init(const std::string& folder) const {
    return git(folder, {"init", "-q", "."}).status == 0;
  }

  // The paths (relative to the repository) that git ignores, of those given.
  std::set<std::string> ignored(const std::string& repo,
                                const std::vector<std::string>& paths) const {
    const std::string list = home_ + "/paths.txt";
    {
      std::ofstream out(list, std::ios::binary | std::ios::trunc);
      for (const auto& p : paths) out << p << '\0';
    }
    const ProgramRun run = git(repo, {"check-ignore", "--no-index", "-z", "--stdin"}, list);
    std::set<std::string> result;
    if (run.status != 0 && run.status != 1) {
      result.insert("<git check-ignore failed with status " + std::to_string(run.status) + ">");
      return result;
    }
    std::size_t start = 0;
    while (start < run.out.size()) {
      const auto end = run.out.find('\0', start);
      result.insert(run.out.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return result;
  }

 private:
  std::string home_;
};

inline bool git_available() {
  return run_program(
             {"git", "--version"},
             {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")})
             .status == 0;
}

// Random trees' names and gitignore rules over them, for the tests that compare against git.
// Folder and file names come from small sets, so patterns and paths meet often.
class RandomIgnoreRules {
 public:
  RandomIgnoreRules(std::uint32_t seed, std::vector<std::string> file_names)
      : rng_(seed), file_names_(std::move(file_names)) {
    segments_ = folder_names_;
    segments_.insert(segments_.end(), file_names_.begin(), file_names_.end());
    segments_.insert(segments_.end(),
                     {"*",     "*.md", "a*",           "*b*",     "?",     "??",    "[ab]",
                      "[!a]*", "**",   "[a-c]*",       "x*",      "*x",    "b?",    "a**",
                      "**a",   "\\*",  "[[:alpha:]]*", "a.md\\ ", "**.md", "a/**/", "[]a]*"});
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  const std::string& folder_name() { return one_of(folder_names_); }
  const std::string& file_name() { return one_of(file_names_); }

  // One pattern line: maybe negated, maybe anchored, one to three parts, maybe folder-only.
  std::string pattern() {
    std::string p;
    if (pick(0, 3) == 0) p += '!';
    if (pick(0, 4) == 0) p += '/';
    const int parts = pick(1, 3);
    for (int i = 0; i < parts; ++i) {
      if (i > 0) p += '/';
      p += one_of(segments_);
    }
    if (pick(0, 4) == 0) p += '/';
    return p;
  }

  // A .gitignore for the vault folder and for some of the other folders, as (path, text).
  std::vector<std::pair<std::string, std::string>> gitignore_files(
      const std::set<std::string>& folders) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& folder : folders) {
      if (!folder.empty() && pick(0, 9) < 6) continue;
      std::string text;
      const int lines = folder.empty() ? pick(1, 5) : pick(1, 3);
      for (int i = 0; i < lines; ++i) text += pattern() + "\n";
      files.emplace_back(folder.empty() ? ".gitignore" : folder + "/.gitignore", text);
    }
    return files;
  }

 private:
  const std::string& one_of(const std::vector<std::string>& names) {
    return names[static_cast<std::size_t>(pick(0, static_cast<int>(names.size()) - 1))];
  }

  std::mt19937 rng_;
  std::vector<std::string> folder_names_{"a", "b", "dir", "x"};
  std::vector<std::string> file_names_;
  std::vector<std::string> segments_;
};

}  // namespace orvane::testing
