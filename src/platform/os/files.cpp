/*
 * POSIX file helpers whose failures carry the system's error text inside a Result. UniqueFd owns
 * one descriptor and closes it on destruction, on move assignment or through close. The readers
 * check the file's kind and size with fstat before allocating anything. Folder creation climbs to
 * the nearest existing ancestor and then makes each missing folder on the way back down.
 */
#include "platform/os/files.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>

#include "platform/os/sys_error.hpp"

namespace orvane::os {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before the other one is taken, so assigning over a live
    // UniqueFd does not leak it.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> UniqueFd::close() {
  // Releasing first leaves this object empty whatever close answers. An interrupted close is not
  // reported, because the descriptor is gone on Linux either way.
  const int fd = release();
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return fail(last_error_text());
  return {};
}

void use_own_descriptor_table() { ::unshare(CLONE_FILES); }

std::string file_too_large_text(std::uint64_t size) {
  std::string text = kFileTooLargePattern;
  // Only the first "{}" is replaced, so a size of 5000 gives "file too large (5000 bytes)". The
  // pattern must contain "{}", or replace throws.
  text.replace(text.find("{}"), 2, std::to_string(size));
  return text;
}

Result<std::string> read_regular_file(const std::string& path) {
  // O_NONBLOCK keeps open() of a FIFO from waiting for a writer; regular files ignore it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return fail(last_error_text());
  // With the largest possible limit, only max_size and allocation can bound the read.
  return read_open_file(fd.get(), std::numeric_limits<std::uint64_t>::max());
}

Result<std::string> read_open_file(int fd, std::uint64_t max_bytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail(last_error_text());
  if (S_ISDIR(info.st_mode)) return fail(system_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(kNotRegularFileText);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::string content;
  // Checking against max_size before the cast keeps a huge size from being truncated into a small
  // allocation.
  if (size > max_bytes || size > content.max_size()) return fail(file_too_large_text(size));
  try {
    content.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return fail(file_too_large_text(size));
  }
  std::size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_error_text());
    }
    if (got == 0) break;  // it shrank meanwhile
    filled += static_cast<std::size_t>(got);
  }
  // A file that shrank during the read returns only the bytes actually read.
  content.resize(filled);
  return content;
}

Result<struct stat> stat_path(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(last_error_text());
  return info;
}

Result<struct stat> lstat_path(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail(last_error_text());
  return info;
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(last_error_text());
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

std::string parent_path(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return "";
  // A top-level entry such as "/a" gets "/", a bare name "a" gets "", and "a/b" gets "a".
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string file_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

Result<void> sync_parent_folder(const std::string& path) {
  std::string folder = parent_path(path);
  // A bare name lives in the current folder, so "." is synced.
  if (folder.empty()) folder = ".";
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fail(last_error_text());
  if (::fsync(fd.get()) != 0) return fail(last_error_text());
  return {};
}

Result<void> create_folders(const std::string& path) {
  if (path.empty()) return {};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return fail(system_error_text(EEXIST));
  }
  const std::string parent = parent_path(path);
  // For relative paths, the recursion stops at an empty parent; the check that the parent differs
  // from the path stops it at "/".
  if (!parent.empty() && parent != path) {
    auto made = create_folders(parent);
    if (!made) return made;
  }
  // EEXIST is accepted because another process may make the folder between the stat and the mkdir.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return fail(last_error_text());
  return {};
}

}  // namespace orvane::os
