/*
 * Finds and reads the files that hold ignore rules. Both readers open without blocking and pass
 * the descriptor to read_open_file, which reads only regular files up to a size cap.
 * exclude_file_path follows a ".git" file's "gitdir: " line, then an optional commondir file, to
 * the folder that holds info/exclude.
 */
#include "vault/ignore/ignore_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/files.hpp"

namespace orvane::vault::ignore {

namespace {

// git caps what it reads of one ignore file; rules beyond that size are not real rules.
constexpr off_t kMaxRulesFileSize = 100 * 1024 * 1024;

// Reads until read returns 0, starting from st_size and growing by 4096 bytes each time the buffer
// fills, so a file that grew after fstat is still read whole; for st_size 10 the buffer grows to
// 4106 and is cut back to 10.
std::optional<std::string> read_open_file(int fd) {
  os::UniqueFd owned(fd);
  if (!owned.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(owned.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size > kMaxRulesFileSize) return std::nullopt;
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == text.size()) text.resize(text.size() + 4096);
    const ssize_t got = ::read(owned.get(), text.data() + filled, text.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  return text;
}

// O_NONBLOCK keeps open from waiting for a writer on a FIFO, which the fstat check then rejects as
// not regular.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Relative names are joined without normalizing: base "/r" and "../g" give "/r/../g".
std::string resolved(const std::string& base, const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  return base + "/" + path;
}

}  // namespace

std::optional<std::string> read_rules_file_at(int dir_fd, const char* name) {
  return read_open_file(::openat(dir_fd, name, kReadFlags));
}

std::optional<std::string> read_rules_file(const std::string& path) {
  return read_open_file(::open(path.c_str(), kReadFlags));
}

bool is_repository_top(int dir_fd) {
  struct stat info {};
  return ::fstatat(dir_fd, kGitFolderName, &info, 0) == 0 ||
         ::fstatat(dir_fd, kJujutsuFolderName, &info, 0) == 0;
}

std::optional<std::string> exclude_file_path(int dir_fd, const std::string& folder_path) {
  struct stat info {};
  if (::fstatat(dir_fd, kGitFolderName, &info, 0) != 0) return std::nullopt;
  std::string git_dir = folder_path + "/" + kGitFolderName;
  if (S_ISREG(info.st_mode)) {
    const auto text = read_rules_file_at(dir_fd, kGitFolderName);
    if (!text) return std::nullopt;
    const std::string line = first_line(*text);
    constexpr std::string_view kGitdirPrefix = "gitdir: ";
    if (line.compare(0, kGitdirPrefix.size(), kGitdirPrefix) != 0) return std::nullopt;
    git_dir = resolved(folder_path, line.substr(kGitdirPrefix.size()));
    // A commondir name, unless absolute, is taken relative to the gitdir folder, not the
    // repository top.
    if (const auto common = read_rules_file(git_dir + "/commondir")) {
      git_dir = resolved(git_dir, first_line(*common));
    }
  } else if (!S_ISDIR(info.st_mode)) {
    return std::nullopt;
  }
  return git_dir + "/info/exclude";
}

}  // namespace orvane::vault::ignore
