#include "vault/notes/rename_path.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "vault/notes/names.hpp"
#include "vault/notes/notes.hpp"

namespace orvane::vault {

namespace {

bool flag_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Temporary names tried before giving up: a stale one from an earlier failure does not
// block the rename.
constexpr int kTemporaryAttempts = 100;

std::string temporary_name(const std::string& from, int attempt) {
  std::string suffix = attempt == 1 ? "" : "-" + std::to_string(attempt);
  suffix += kTempSuffix;
  return fit_stem_to_name_limit(from, suffix.size()) + suffix;
}

}  // namespace

int rename_at(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  if (::renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (!flag_unsupported(error)) return error;
  // The flag is refused here; EINVAL also means a folder moved into itself, which the plain
  // rename below reports again.
  struct stat info {};
  if (::fstatat(to_dir, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (::renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0) return 0;
  return errno;
}

int rename_path(const std::string& from, const std::string& to) {
  return rename_at(AT_FDCWD, from, AT_FDCWD, to);
}

int rename_through_temporary(int dir, const std::string& from, const std::string& to) {
  std::string temporary;
  int error = EEXIST;
  for (int attempt = 1; attempt <= kTemporaryAttempts && error == EEXIST; ++attempt) {
    temporary = temporary_name(from, attempt);
    error = rename_at(dir, from, dir, temporary);
  }
  if (error != 0) return error;
  error = rename_at(dir, temporary, dir, to);
  if (error != 0) (void)rename_at(dir, temporary, dir, from);
  return error;
}

}  // namespace orvane::vault
