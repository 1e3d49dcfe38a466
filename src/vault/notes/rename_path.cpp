#include "vault/notes/rename_path.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform/os/files.hpp"
#include "vault/notes/file_identity.hpp"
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
  std::string name = fit_stem_to_name_limit(os::file_name(from), suffix.size()) + suffix;
  const std::string folder = os::parent_path(from);
  if (folder.empty()) return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

int rename_path(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (!flag_unsupported(error)) return error;
  // The flag is refused here; EINVAL also means a folder moved into itself, which the plain
  // rename below reports again.
  if (entry_exists(to)) return EEXIST;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno;
}

int rename_through_temporary(const std::string& from, const std::string& to) {
  std::string temporary;
  int error = EEXIST;
  for (int attempt = 1; attempt <= kTemporaryAttempts && error == EEXIST; ++attempt) {
    temporary = temporary_name(from, attempt);
    error = rename_path(from, temporary);
  }
  if (error != 0) return error;
  error = rename_path(temporary, to);
  if (error != 0) (void)rename_path(temporary, from);
  return error;
}

}  // namespace orvane::vault
